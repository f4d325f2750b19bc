#include "VetraCore/Approve/PlainJSON.h"

#include "VetraCore/Support/JSONString.h"
#include "VetraCore/Support/StringIndex.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vetra {

namespace UTF8 {

namespace {
// Length of the valid sequence at i, or 0 when the bytes there are not valid UTF-8.
std::size_t sequenceAt(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c == 0xE0)
        n = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC)
        n = 3;
    else if (c == 0xED)
        n = 3, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF)
        n = 3;
    else if (c == 0xF0)
        n = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        n = 4;
    else if (c == 0xF4)
        n = 4, hi = 0x8F;
    else
        return 0;
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}
} // namespace

bool valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // Eight bytes of ASCII at once.
        if (i + 8 <= s.size()) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t n = sequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t codePoints(std::string_view s) {
    std::size_t count = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace UTF8

namespace {

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of a JSON number at the start of s, or 0.
std::size_t numberLength(std::string_view s) {
    std::size_t i = 0;
    const auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    if (i < s.size() && s[i] == '-') ++i;
    if (!digit(i)) return 0;
    if (s[i] == '0')
        ++i;
    else
        while (digit(i))
            ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digit(i)) return 0;
        while (digit(i))
            ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digit(i)) return 0;
        while (digit(i))
            ++i;
    }
    return i;
}

// Collects an object's members as they are read. A repeated key keeps the place of its
// first mention and takes the last value. Keys are found by a short scan while the object is
// small and through a StringIndex after that, so an object with very many keys still reads
// in time proportional to its size.
class ObjectBuilder {
public:
    void add(std::string key, PlainJSON value) {
        const auto keyAt = [this](std::size_t i) -> const std::string& { return members_[i].key; };
        std::size_t earlier = StringIndex::npos;
        if (members_.size() < scanLimit) {
            for (std::size_t i = 0; i < members_.size() && earlier == StringIndex::npos; ++i)
                if (members_[i].key == key) earlier = i;
        } else {
            if (index_.size() == 0) {
                for (std::size_t i = 0; i < members_.size(); ++i)
                    index_.findOrAdd(members_[i].key, i, keyAt);
            }
            earlier = index_.findOrAdd(key, members_.size(), keyAt);
        }
        if (earlier != StringIndex::npos)
            members_[earlier].value = std::move(value);
        else
            members_.push_back(PlainJSON::Member{std::move(key), std::move(value)});
    }

    PlainJSON take() { return PlainJSON::object(std::move(members_)); }

private:
    static constexpr std::size_t scanLimit = 16;

    PlainJSON::Object members_;
    StringIndex index_;
};

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    std::optional<PlainJSON> document() {
        skipSpace();
        auto v = value(0);
        if (!v) return std::nullopt;
        skipSpace();
        if (pos_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    static constexpr int maxDepth = 512;

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<PlainJSON> value(int depth) {
        if (depth > maxDepth || pos_ >= s_.size()) return std::nullopt;
        const char c = s_[pos_];
        if (c == '{') return object(depth + 1);
        if (c == '[') return array(depth + 1);
        if (c == '"') {
            auto str = string();
            if (!str) return std::nullopt;
            return PlainJSON::string(std::move(*str));
        }
        if (c == 't') return literal("true") ? std::optional(PlainJSON::boolean(true)) : std::nullopt;
        if (c == 'f') return literal("false") ? std::optional(PlainJSON::boolean(false)) : std::nullopt;
        if (c == 'n') return literal("null") ? std::optional(PlainJSON::null()) : std::nullopt;
        const std::size_t n = numberLength(s_.substr(pos_));
        if (n == 0) return std::nullopt;
        auto num = PlainJSON::numberText(s_.substr(pos_, n));
        pos_ += n;
        return num;
    }

    std::optional<PlainJSON> object(int depth) {
        ++pos_; // '{'
        ObjectBuilder obj;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return obj.take();
        }
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;
            auto key = string();
            if (!key) return std::nullopt;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return std::nullopt;
            ++pos_;
            skipSpace();
            auto v = value(depth);
            if (!v) return std::nullopt;
            obj.add(std::move(*key), std::move(*v));
            skipSpace();
            if (pos_ >= s_.size()) return std::nullopt;
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return obj.take();
            }
            return std::nullopt;
        }
    }

    std::optional<PlainJSON> array(int depth) {
        ++pos_; // '['
        PlainJSON arr = PlainJSON::array();
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return arr;
        }
        for (;;) {
            skipSpace();
            auto v = value(depth);
            if (!v) return std::nullopt;
            arr.items().push_back(std::move(*v));
            skipSpace();
            if (pos_ >= s_.size()) return std::nullopt;
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return arr;
            }
            return std::nullopt;
        }
    }

    std::optional<unsigned> hex4() {
        if (pos_ + 4 > s_.size()) return std::nullopt;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[pos_ + k];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return std::nullopt;
        }
        pos_ += 4;
        return v;
    }

    std::optional<std::string> string() {
        ++pos_; // opening quote
        std::string out;
        // The raw text up to the closing quote is at least as long as what it decodes to:
        // reserving it once spares a long string its copies while it grows.
        for (std::size_t q = pos_;;) {
            q = s_.find('"', q);
            if (q == std::string_view::npos) return std::nullopt;
            std::size_t slashes = 0;
            while (q - slashes > pos_ && s_[q - slashes - 1] == '\\')
                ++slashes;
            if (slashes % 2 == 0) {
                out.reserve(q - pos_);
                break;
            }
            ++q;
        }
        for (;;) {
            // A run of plain bytes is copied at once.
            const std::size_t run = pos_;
            // Eight bytes at a time while none ends the run (a quote, a backslash, a control).
            constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            while (pos_ + 8 <= s_.size()) {
                std::uint64_t w;
                std::memcpy(&w, s_.data() + pos_, 8);
                const auto zeroIn = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
                const std::uint64_t stop = zeroIn(w ^ (ones * '"')) | zeroIn(w ^ (ones * '\\')) |
                                           ((w - ones * 0x20) & ~w & highs);
                if (stop) break;
                pos_ += 8;
            }
            while (pos_ < s_.size()) {
                const unsigned char b = static_cast<unsigned char>(s_[pos_]);
                if (b < 0x20 || b == '"' || b == '\\') break;
                ++pos_;
            }
            out.append(s_.data() + run, pos_ - run);
            if (pos_ >= s_.size()) return std::nullopt;
            const unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c < 0x20) return std::nullopt;
            ++pos_;
            if (pos_ >= s_.size()) return std::nullopt;
            const char e = s_[pos_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto u = hex4();
                if (!u) return std::nullopt;
                char32_t cp = *u;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate counts only with its low half right after it.
                    const std::size_t save = pos_;
                    if (pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
                        pos_ += 2;
                        auto lo = hex4();
                        if (lo && *lo >= 0xDC00 && *lo <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
                        } else {
                            pos_ = save;
                            cp = 0xFFFD;
                        }
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return out;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

void writeValue(std::string& out, const PlainJSON& v, const PlainJSON::WriteOptions& o, int indent) {
    const auto newline = [&](int level) {
        if (!o.pretty) return;
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    switch (v.type()) {
    case PlainJSON::Type::null:
        out += "null";
        return;
    case PlainJSON::Type::boolean:
        out += v.boolValue() ? "true" : "false";
        return;
    case PlainJSON::Type::number:
        out += v.text();
        return;
    case PlainJSON::Type::string:
        appendJSONString(out, v.text(), o.escapeSlashes);
        return;
    case PlainJSON::Type::array: {
        if (v.items().empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& item : v.items()) {
            if (!first) out += ',';
            first = false;
            newline(indent + 1);
            writeValue(out, item, o, indent + 1);
        }
        newline(indent);
        out += ']';
        return;
    }
    case PlainJSON::Type::object: {
        if (v.members().empty()) {
            out += "{}";
            return;
        }
        std::vector<const PlainJSON::Member*> order;
        order.reserve(v.members().size());
        for (const auto& m : v.members())
            order.push_back(&m);
        if (o.sortKeys)
            std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->key < b->key; });
        out += '{';
        bool first = true;
        for (const auto* m : order) {
            if (!first) out += ',';
            first = false;
            newline(indent + 1);
            appendJSONString(out, m->key, o.escapeSlashes);
            out += o.pretty ? ": " : ":";
            writeValue(out, m->value, o, indent + 1);
        }
        newline(indent);
        out += '}';
        return;
    }
    }
}

} // namespace

PlainJSON PlainJSON::boolean(bool b) {
    PlainJSON v;
    v.type_ = Type::boolean;
    v.bool_ = b;
    return v;
}

std::optional<PlainJSON> PlainJSON::numberText(std::string_view text) {
    if (text.empty() || numberLength(text) != text.size()) return std::nullopt;
    PlainJSON v;
    v.type_ = Type::number;
    v.text_ = std::string(text);
    return v;
}

PlainJSON PlainJSON::integer(std::int64_t n) {
    PlainJSON v;
    v.type_ = Type::number;
    v.text_ = std::to_string(n);
    return v;
}

PlainJSON PlainJSON::string(std::string s) {
    PlainJSON v;
    v.type_ = Type::string;
    v.text_ = std::move(s);
    return v;
}

PlainJSON PlainJSON::array() { return array(Array()); }

PlainJSON PlainJSON::object() { return object(Object()); }

PlainJSON PlainJSON::array(Array items) {
    PlainJSON v;
    v.type_ = Type::array;
    v.items_ = std::move(items);
    return v;
}

PlainJSON PlainJSON::object(Object members) {
    PlainJSON v;
    v.type_ = Type::object;
    v.members_ = std::move(members);
    return v;
}

std::optional<PlainJSON> PlainJSON::parse(std::string_view text) {
    if (!UTF8::valid(text)) return std::nullopt;
    return Parser(text).document();
}

std::optional<std::int32_t> PlainJSON::int32() const {
    if (type_ != Type::number) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(text_.c_str(), &end);
    if (errno == ERANGE || end != text_.c_str() + text_.size()) return std::nullopt;
    if (!std::isfinite(d) || d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(d);
}

const PlainJSON* PlainJSON::find(std::string_view key) const {
    if (type_ != Type::object) return nullptr;
    for (const auto& m : members_)
        if (m.key == key) return &m.value;
    return nullptr;
}

PlainJSON* PlainJSON::find(std::string_view key) {
    return const_cast<PlainJSON*>(static_cast<const PlainJSON*>(this)->find(key));
}

void PlainJSON::set(std::string_view key, PlainJSON value) {
    if (type_ != Type::object) *this = object();
    if (PlainJSON* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    members_.push_back(Member{std::string(key), std::move(value)});
}

bool PlainJSON::remove(std::string_view key) {
    if (type_ != Type::object) return false;
    auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.key == key; });
    if (it == members_.end()) return false;
    members_.erase(it);
    return true;
}

std::string PlainJSON::write(const WriteOptions& options) const {
    std::string out;
    writeValue(out, *this, options, 0);
    return out;
}

bool PlainJSON::operator==(const PlainJSON& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
    case Type::null:
        return true;
    case Type::boolean:
        return bool_ == other.bool_;
    case Type::number:
    case Type::string:
        return text_ == other.text_;
    case Type::array:
        return items_ == other.items_;
    case Type::object: {
        if (members_.size() != other.members_.size()) return false;
        for (const auto& m : members_) {
            const PlainJSON* o = other.find(m.key);
            if (!o || !(*o == m.value)) return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace vetra
