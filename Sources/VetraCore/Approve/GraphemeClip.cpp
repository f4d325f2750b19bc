#include "VetraCore/Approve/GraphemeClip.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vetra {

namespace graphemeClipDetail {

#define VETRA_STR2(x) #x
#define VETRA_STR(x) VETRA_STR2(x)

// The three ICU entry points used here, looked up at the version the build was made with.
struct IcuBreaks {
    using Open = void* (*)(int type, const char* locale, const char16_t* text, std::int32_t length,
                           int* status);
    using Next = std::int32_t (*)(void* it);
    using Close = void (*)(void* it);
    Open open = nullptr;
    Next next = nullptr;
    Close close = nullptr;
};

const IcuBreaks* icu() {
    static const std::optional<IcuBreaks> loaded = []() -> std::optional<IcuBreaks> {
        void* lib = ::dlopen("libicuuc.so." VETRA_STR(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return std::nullopt;
        IcuBreaks b;
        b.open = reinterpret_cast<IcuBreaks::Open>(::dlsym(lib, "ubrk_open" VETRA_STR(U_ICU_VERSION_SUFFIX)));
        b.next = reinterpret_cast<IcuBreaks::Next>(::dlsym(lib, "ubrk_next" VETRA_STR(U_ICU_VERSION_SUFFIX)));
        b.close =
            reinterpret_cast<IcuBreaks::Close>(::dlsym(lib, "ubrk_close" VETRA_STR(U_ICU_VERSION_SUFFIX)));
        if (!b.open || !b.next || !b.close) return std::nullopt;
        return b;
    }();
    return loaded ? &*loaded : nullptr;
}

bool isLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Where the text is cut: the byte offset after its first n - 1 characters, and whether it
// has more than n characters at all.
struct Cut {
    std::size_t keep = 0;
    bool longer = false;
};

// Character breaks are decided by the text before them and a little after; one this far
// (in UTF-16 units) from the end of a prefix is the full text's break too.
constexpr std::size_t settledMargin = 64;

// Breaks at code points, for when ICU cannot be used. Nothing when `partial` and the
// prefix is too short to tell.
std::optional<Cut> codePointCut(std::string_view s, std::size_t n, bool partial) {
    std::size_t count = 0;
    Cut cut;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isLead(s[i])) continue;
        if (count == n - 1) cut.keep = i;
        if (count == n) {
            cut.longer = true;
            return cut;
        }
        ++count;
    }
    if (partial) return std::nullopt;
    return cut;
}

// The cut of the text's (or a prefix's) first n characters by ICU's character breaks.
// Nothing when `partial` and the breaks that matter are not settled inside the prefix, or
// when ICU fails (the caller then cuts at code points).
std::optional<Cut> icuCut(const IcuBreaks& b, std::string_view s, std::size_t n, bool partial, bool* failed) {
    // UTF-16 copy with a map from UTF-16 offsets back to UTF-8 offsets, of this prefix only.
    std::u16string u16;
    std::vector<std::uint32_t> back;
    u16.reserve(s.size());
    back.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            u16 += static_cast<char16_t>(0xD800 + (cp >> 10));
            u16 += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            back.push_back(std::uint32_t(i));
            back.push_back(std::uint32_t(i));
        } else {
            u16 += static_cast<char16_t>(cp);
            back.push_back(std::uint32_t(i));
        }
        i += len;
    }
    back.push_back(std::uint32_t(s.size()));
    int status = 0;
    void* it = b.open(/*UBRK_CHARACTER*/ 0, "", u16.data(), static_cast<std::int32_t>(u16.size()), &status);
    if (!it || status > 0) {
        if (it) b.close(it);
        *failed = true;
        return std::nullopt;
    }
    Cut cut;
    std::optional<std::int32_t> nth;
    std::size_t count = 0;
    std::int32_t pos = 0;
    bool settled = !partial;
    while ((pos = b.next(it)) >= 0) { // UBRK_DONE is -1
        ++count;
        if (count == n - 1) cut.keep = back[static_cast<std::size_t>(pos)];
        if (count == n) {
            nth = pos;
            if (!partial) break;
            continue;
        }
        if (count > n) {
            // A break after the nth one, well inside the prefix: the nth break and the one
            // before it cannot change with more text.
            if (std::size_t(pos) + settledMargin <= u16.size()) settled = true;
            break;
        }
    }
    b.close(it);
    if (!settled) return std::nullopt;
    cut.longer = nth && std::size_t(*nth) < u16.size();
    return cut;
}

std::optional<Cut> cutOf(std::string_view s, std::size_t n, bool partial) {
    if (const IcuBreaks* b = icu()) {
        bool failed = false;
        const auto cut = icuCut(*b, s, n, partial, &failed);
        if (!failed) return cut;
    }
    return codePointCut(s, n, partial);
}

// Text read as one from several pieces.
class Joined {
public:
    explicit Joined(const std::vector<std::string_view>& pieces) : pieces_(pieces) {
        for (auto p : pieces_)
            size_ += p.size();
    }
    std::size_t size() const { return size_; }
    char at(std::size_t i) const {
        for (auto p : pieces_) {
            if (i < p.size()) return p[i];
            i -= p.size();
        }
        return 0;
    }
    // Bytes [from, to) appended to out.
    void copy(std::size_t from, std::size_t to, std::string& out) const {
        std::size_t start = 0;
        for (auto p : pieces_) {
            const std::size_t end = start + p.size();
            const std::size_t a = std::max(from, start), z = std::min(to, end);
            if (a < z) out.append(p.substr(a - start, z - a));
            start = end;
        }
    }

private:
    const std::vector<std::string_view>& pieces_;
    std::size_t size_ = 0;
};

std::string clip(const Joined& text, std::size_t from, std::size_t to, std::size_t limit) {
    if (limit == 0) return {};
    // Enough bytes for the limit's characters in most scripts; doubled while too short.
    std::size_t window = 16 * limit + 256;
    for (;;) {
        std::size_t end = std::min(to, from + window);
        while (end < to && !isLead(text.at(end)))
            --end; // a prefix ends between characters
        const bool partial = end < to;
        std::string prefix;
        prefix.reserve(end - from);
        text.copy(from, end, prefix);
        // Fewer code points than the limit: no more characters than that either.
        std::size_t points = 0;
        for (char c : prefix)
            points += isLead(c);
        if (!partial && points <= limit) return prefix;
        if (points > limit) {
            if (const auto cut = cutOf(prefix, limit, partial)) {
                if (!cut->longer) return prefix;
                prefix.resize(cut->keep);
                return prefix + "\xE2\x80\xA6";
            }
        }
        window *= 2;
    }
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The byte offsets of the character breaks in `s` after its start, the last one at its end.
std::vector<std::size_t> breaksOf(std::string_view s) {
    std::vector<std::size_t> out;
    if (const IcuBreaks* b = icu()) {
        std::u16string u16;
        std::vector<std::uint32_t> back;
        u16.reserve(s.size());
        back.reserve(s.size() + 1);
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                u16 += static_cast<char16_t>(0xD800 + (cp >> 10));
                u16 += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
                back.push_back(std::uint32_t(i));
                back.push_back(std::uint32_t(i));
            } else {
                u16 += static_cast<char16_t>(cp);
                back.push_back(std::uint32_t(i));
            }
            i += len;
        }
        back.push_back(std::uint32_t(s.size()));
        int status = 0;
        void* it = b->open(/*UBRK_CHARACTER*/ 0, "", u16.data(), static_cast<std::int32_t>(u16.size()), &status);
        if (it && status <= 0) {
            std::int32_t pos = 0;
            while ((pos = b->next(it)) >= 0)
                out.push_back(back[static_cast<std::size_t>(pos)]);
            b->close(it);
            return out;
        }
        if (it) b->close(it);
    }
    for (std::size_t i = 1; i <= s.size(); ++i)
        if (i == s.size() || isLead(s[i])) out.push_back(i);
    return out;
}

// Where the last n characters of text[from, to) start. Only a window at the end is read,
// grown until it holds them. The window starts before an ASCII character where there is one
// near (a character always starts there, but for a line feed after a carriage return);
// otherwise a break near its start may be one only because the window cuts a character
// there, so the one that counts must lie well inside it.
std::size_t tailStart(const Joined& text, std::size_t from, std::size_t to, std::size_t n) {
    constexpr std::size_t lookBack = 4096;
    std::size_t window = 16 * n + 256;
    for (;;) {
        std::size_t start = to > from + window ? to - window : from;
        while (start > from && !isLead(text.at(start)))
            --start;
        bool exact = start == from;
        for (std::size_t back = 0; !exact && back < lookBack && start - back > from; ++back) {
            const char c = text.at(start - back);
            if (static_cast<unsigned char>(c) < 0x80 && c != '\n') {
                start -= back;
                exact = true;
            }
        }
        // Regional indicators pair up from the first of a run: a window that starts inside
        // a run starts on the first of a pair.
        const auto indicatorAt = [&text](std::size_t at) {
            return text.at(at) == '\xF0' && text.at(at + 1) == '\x9F' && text.at(at + 2) == '\x87' &&
                   static_cast<unsigned char>(text.at(at + 3)) >= 0xA6 && static_cast<unsigned char>(text.at(at + 3)) <= 0xBF;
        };
        if (!exact && start + 4 <= to && indicatorAt(start)) {
            std::size_t before = 0;
            while (start >= from + 4 * (before + 1) && indicatorAt(start - 4 * (before + 1)))
                ++before;
            if (before % 2 == 1) start -= 4;
            exact = true;
        }
        std::string suffix;
        suffix.reserve(to - start);
        text.copy(start, to, suffix);
        const std::vector<std::size_t> breaks = breaksOf(suffix);
        if (breaks.size() > n) {
            const std::size_t at = breaks[breaks.size() - 1 - n];
            if (exact || at >= settledMargin * 4) return start + at;
        } else if (start == from) {
            return from;
        }
        window *= 2;
    }
}

} // namespace graphemeClipDetail

std::string clipGraphemes(std::string_view utf8, std::size_t limit) {
    const std::vector<std::string_view> one{utf8};
    return graphemeClipDetail::clip(graphemeClipDetail::Joined(one), 0, utf8.size(), limit);
}

namespace graphemeClipDetail {

// The text of the pieces without the blanks at both ends, as [from, to); empty when it is
// all blanks.
std::pair<std::size_t, std::size_t> trimmed(const Joined& text, const std::vector<std::string_view>& pieces) {
    std::size_t from = 0, to = text.size();
    // Trimming reads the pieces from both ends only as far as the blanks go.
    std::size_t start = 0;
    bool found = false;
    for (auto p : pieces) {
        for (std::size_t k = 0; k < p.size(); ++k)
            if (!blank(p[k])) {
                from = start + k;
                found = true;
                break;
            }
        if (found) break;
        start += p.size();
    }
    if (!found) return {0, 0};
    std::size_t end = text.size();
    found = false;
    for (auto it = pieces.rbegin(); it != pieces.rend() && !found; ++it) {
        const std::string_view p = *it;
        end -= p.size();
        for (std::size_t k = p.size(); k > 0; --k)
            if (!blank(p[k - 1])) {
                to = end + k;
                found = true;
                break;
            }
    }
    return {from, to};
}

} // namespace graphemeClipDetail

std::string clipLine(const std::vector<std::string_view>& pieces, std::size_t limit) {
    using namespace graphemeClipDetail;
    const Joined text(pieces);
    const auto [from, to] = trimmed(text, pieces);
    if (from == to) return {};
    return clip(text, from, to, limit);
}

std::string clipMiddle(const std::vector<std::string_view>& pieces, std::size_t limit, std::string_view mark,
                       std::size_t markLength) {
    using namespace graphemeClipDetail;
    const Joined text(pieces);
    const auto [from, to] = trimmed(text, pieces);
    if (from == to) return {};
    if (limit <= markLength + 2) return clip(text, from, to, limit);
    // Whole when it has no more than `limit` characters: the head's cut tells.
    const std::size_t head = (limit - markLength) / 2, tail = limit - markLength - head;
    std::size_t window = 16 * limit + 256;
    std::size_t headEnd = from;
    for (;;) {
        std::size_t end = std::min(to, from + window);
        while (end < to && !isLead(text.at(end)))
            --end;
        const bool partial = end < to;
        std::string prefix;
        prefix.reserve(end - from);
        text.copy(from, end, prefix);
        std::size_t points = 0;
        for (char c : prefix)
            points += isLead(c);
        if (!partial && points <= limit) return prefix;
        if (points > limit) {
            const auto whole = cutOf(prefix, limit, partial);
            const auto cut = cutOf(prefix, head + 1, partial);
            if (whole && cut) {
                if (!whole->longer) return prefix;
                headEnd = from + cut->keep;
                break;
            }
        }
        window *= 2;
    }
    const std::size_t tailFrom = std::max(headEnd, tailStart(text, from, to, tail));
    std::string out;
    out.reserve(headEnd - from + mark.size() + (to - tailFrom));
    text.copy(from, headEnd, out);
    out.append(mark);
    text.copy(tailFrom, to, out);
    return out;
}

} // namespace vetra
