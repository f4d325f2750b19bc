#include "VetraCore/Approve/GraphemeClip.h"

#include "VetraCore/Approve/PlainJSON.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vetra {

namespace {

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

// UTF-8 offsets of the start of each code point, plus the end.
std::vector<std::size_t> codePointStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// Byte offset after the first n characters, or nothing when the text has n or fewer.
std::optional<std::size_t> graphemeEnd(const std::string& s, std::size_t n) {
    if (n == 0) return s.empty() ? std::nullopt : std::optional<std::size_t>(0);
    const IcuBreaks* b = icu();
    if (!b) {
        const auto starts = codePointStarts(s);
        if (starts.size() - 1 <= n) return std::nullopt;
        return starts[n];
    }
    // UTF-16 copy with a map from UTF-16 offsets back to UTF-8 offsets.
    std::u16string u16;
    std::vector<std::size_t> back;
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
            back.push_back(i);
            back.push_back(i);
        } else {
            u16 += static_cast<char16_t>(cp);
            back.push_back(i);
        }
        i += len;
    }
    back.push_back(s.size());
    int status = 0;
    void* it = b->open(/*UBRK_CHARACTER*/ 0, "", u16.data(), static_cast<std::int32_t>(u16.size()), &status);
    if (!it || status > 0) {
        if (it) b->close(it);
        const auto starts = codePointStarts(s);
        if (starts.size() - 1 <= n) return std::nullopt;
        return starts[n];
    }
    std::optional<std::size_t> end;
    std::size_t count = 0;
    std::int32_t pos = 0;
    while ((pos = b->next(it)) >= 0) { // UBRK_DONE is -1
        ++count;
        if (count == n) {
            const std::int32_t more = b->next(it);
            if (more >= 0) end = back[static_cast<std::size_t>(pos)];
            break;
        }
    }
    b->close(it);
    return end;
}

} // namespace

std::string clipGraphemes(const std::string& utf8, std::size_t limit) {
    if (limit == 0) return {};
    if (UTF8::codePoints(utf8) <= limit) return utf8;
    if (!graphemeEnd(utf8, limit)) return utf8; // at most `limit` characters
    const auto cut = graphemeEnd(utf8, limit - 1);
    return utf8.substr(0, cut.value_or(utf8.size())) + "\xE2\x80\xA6";
}

} // namespace vetra
