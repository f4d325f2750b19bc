#include "VetraCore/Sessions/RowJSON.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vetra {

namespace {

constexpr int kMaxDepth = 512;

inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Eight bytes at a time: does the word hold a quote, a backslash or a control byte?
inline bool hasSpecial(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t quote = hasZero(w ^ (ones * '"'));
    const std::uint64_t slash = hasZero(w ^ (ones * '\\'));
    const std::uint64_t control = (w - ones * 0x20) & ~w & highs;
    return (quote | slash | control) != 0;
}

QString numberText(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
        return QString::number(static_cast<qint64>(d));
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, res.ptr - buf);
}

} // namespace

class RowDoc::Parser {
public:
    Parser(const char* p, qsizetype n, std::vector<Node>& nodes)
        : base_(p), p_(p), end_(p + n), nodes_(nodes) {}

    bool run() {
        skipSpace();
        if (!value(0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }

    std::uint32_t push(RowValue::Kind kind, const char* start, std::size_t len) {
        nodes_.push_back(Node{kind, false, std::uint32_t(start - base_), std::uint32_t(len), 0, 0});
        return std::uint32_t(nodes_.size() - 1);
    }

    bool value(int depth) {
        if (p_ >= end_) return false;
        switch (*p_) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"':
            return string();
        case 't':
            return literal("true", RowValue::Kind::True);
        case 'f':
            return literal("false", RowValue::Kind::False);
        case 'n':
            return literal("null", RowValue::Kind::Null);
        default:
            return number();
        }
    }

    bool literal(const char* word, RowValue::Kind kind) {
        const std::size_t n = std::strlen(word);
        if (std::size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        const std::uint32_t i = push(kind, p_, n);
        p_ += n;
        nodes_[i].end = i + 1;
        return true;
    }

    bool number() {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ >= end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (isDigit(*p_)) {
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        } else {
            return false;
        }
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ >= end_ || !isDigit(*p_)) return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= end_ || !isDigit(*p_)) return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        const std::uint32_t i = push(RowValue::Kind::Number, start, p_ - start);
        nodes_[i].end = i + 1;
        return true;
    }

    bool string() {
        ++p_; // opening quote
        const char* start = p_;
        bool escaped = false;
        for (;;) {
            while (end_ - p_ >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p_, 8);
                if (hasSpecial(w)) break;
                p_ += 8;
            }
            if (p_ >= end_) return false;
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c == '\\') {
                escaped = true;
                if (++p_ >= end_) return false;
                switch (*p_) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    ++p_;
                    break;
                case 'u':
                    if (end_ - p_ < 5) return false;
                    for (int k = 1; k <= 4; ++k) {
                        if (hexValue(p_[k]) < 0) return false;
                    }
                    p_ += 5;
                    break;
                default:
                    return false;
                }
                continue;
            }
            ++p_;
        }
        const std::uint32_t i = push(RowValue::Kind::String, start, p_ - start);
        nodes_[i].escaped = escaped;
        nodes_[i].end = i + 1;
        ++p_; // closing quote
        return true;
    }

    // Reads an array or object from its opening bracket to `close`: items split by commas,
    // each read by `item`, then records the node's length, item count and end.
    template <class Item> bool container(int depth, RowValue::Kind kind, char close, Item item) {
        if (depth >= kMaxDepth) return false;
        const std::uint32_t i = push(kind, p_, 0);
        const char* start = p_;
        ++p_;
        skipSpace();
        std::uint32_t count = 0;
        if (p_ < end_ && *p_ == close) {
            ++p_;
        } else {
            for (;;) {
                skipSpace();
                if (!item()) return false;
                ++count;
                skipSpace();
                if (p_ >= end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == close) {
                    ++p_;
                    break;
                }
                return false;
            }
        }
        Node& n = nodes_[i];
        n.len = std::uint32_t(p_ - start);
        n.count = count;
        n.end = std::uint32_t(nodes_.size());
        return true;
    }

    bool array(int depth) {
        return container(depth, RowValue::Kind::Array, ']', [&] { return value(depth + 1); });
    }

    bool object(int depth) {
        return container(depth, RowValue::Kind::Object, '}', [&] {
            if (p_ >= end_ || *p_ != '"' || !string()) return false;
            skipSpace();
            if (p_ >= end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            return value(depth + 1);
        });
    }

    const char* base_;
    const char* p_;
    const char* end_;
    std::vector<Node>& nodes_;
};

bool RowDoc::parseView(const char* data, qsizetype size) {
    nodes_.clear();
    base_ = data;
    size_ = size;
    if (size < 0 || size > qsizetype(0x7fffffff)) return false;
    Parser parser(data, size, nodes_);
    if (!parser.run()) {
        nodes_.clear();
        return false;
    }
    return true;
}

bool RowDoc::parse(QByteArray bytes) {
    owned_ = std::move(bytes);
    return parseView(owned_.constData(), owned_.size());
}

QString RowDoc::decode(const Node& n) const {
    const char* p = base_ + n.start;
    const char* end = p + n.len;
    if (!n.escaped) return QString::fromUtf8(p, n.len);
    QString out;
    out.reserve(n.len);
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\')
            ++p;
        if (p > run) out += QString::fromUtf8(run, p - run);
        if (p >= end) break;
        ++p; // backslash; the parser checked what follows
        switch (*p) {
        case 'b':
            out += QChar(0x08);
            break;
        case 'f':
            out += QChar(0x0C);
            break;
        case 'n':
            out += QChar(0x0A);
            break;
        case 'r':
            out += QChar(0x0D);
            break;
        case 't':
            out += QChar(0x09);
            break;
        case 'u': {
            char16_t unit = 0;
            for (int k = 1; k <= 4; ++k)
                unit = char16_t(unit * 16 + hexValue(p[k]));
            out += QChar(unit);
            p += 4;
            break;
        }
        default:
            out += QChar::fromLatin1(*p);
            break;
        }
        ++p;
    }
    return out;
}

RowValue::Kind RowValue::kind() const { return doc_ ? doc_->nodes_[index_].kind : Kind::Nothing; }

std::optional<QString> RowValue::str() const {
    if (kind() != Kind::String) return std::nullopt;
    return doc_->decode(doc_->nodes_[index_]);
}

std::optional<QString> RowValue::nonEmptyStr() const {
    if (kind() != Kind::String || doc_->nodes_[index_].len == 0) return std::nullopt;
    return doc_->decode(doc_->nodes_[index_]);
}

QString RowValue::string() const { return str().value_or(QString()); }

std::optional<double> RowValue::num() const {
    if (kind() != Kind::Number) return std::nullopt;
    const auto& n = doc_->nodes_[index_];
    double d = 0;
    const char* p = doc_->base_ + n.start;
    auto res = std::from_chars(p, p + n.len, d);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large for a double: JSON parsers that read into doubles give infinity,
        // which is not a finite number.
        return std::nullopt;
    }
    if (res.ec != std::errc() || !std::isfinite(d)) return std::nullopt;
    return d;
}

bool RowValue::is(std::string_view utf8) const {
    if (kind() != Kind::String) return false;
    const auto& n = doc_->nodes_[index_];
    if (!n.escaped)
        return n.len == utf8.size() && std::memcmp(doc_->base_ + n.start, utf8.data(), n.len) == 0;
    return doc_->decode(n) == QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool RowValue::startsWith(std::string_view utf8) const {
    if (kind() != Kind::String) return false;
    const auto& n = doc_->nodes_[index_];
    if (!n.escaped)
        return n.len >= utf8.size() && std::memcmp(doc_->base_ + n.start, utf8.data(), utf8.size()) == 0;
    return doc_->decode(n).startsWith(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

RowValue RowValue::operator[](std::string_view key) const {
    if (kind() != Kind::Object) return {};
    const auto& nodes = doc_->nodes_;
    const std::uint32_t stop = nodes[index_].end;
    std::uint32_t k = index_ + 1;
    RowValue found;
    while (k < stop) {
        const RowValue keyView(doc_, k);
        const std::uint32_t v = k + 1;
        if (keyView.is(key)) found = RowValue(doc_, v);
        k = nodes[v].end;
    }
    return found;
}

int RowValue::size() const {
    const Kind k = kind();
    return (k == Kind::Array || k == Kind::Object) ? int(doc_->nodes_[index_].count) : 0;
}

RowValue RowValue::at(int index) const {
    if (kind() != Kind::Array || index < 0) return {};
    int i = 0;
    for (RowValue v : *this) {
        if (i++ == index) return v;
    }
    return {};
}

RowValue RowValue::Iterator::operator*() const { return RowValue(doc_, object_ ? index_ + 1 : index_); }

RowValue::Iterator& RowValue::Iterator::operator++() {
    const std::uint32_t v = object_ ? index_ + 1 : index_;
    index_ = doc_->nodes_[v].end;
    return *this;
}

RowValue::Iterator RowValue::begin() const {
    const Kind k = kind();
    if (k != Kind::Array && k != Kind::Object) return Iterator(nullptr, 0, false);
    return Iterator(doc_, index_ + 1, k == Kind::Object);
}

RowValue::Iterator RowValue::end() const {
    const Kind k = kind();
    if (k != Kind::Array && k != Kind::Object) return Iterator(nullptr, 0, false);
    return Iterator(doc_, doc_->nodes_[index_].end, k == Kind::Object);
}

QList<QString> RowValue::keys() const {
    QList<QString> out;
    if (kind() != Kind::Object) return out;
    const auto& nodes = doc_->nodes_;
    const std::uint32_t stop = nodes[index_].end;
    for (std::uint32_t k = index_ + 1; k < stop; k = nodes[k + 1].end)
        out.append(doc_->decode(nodes[k]));
    return out;
}

std::string_view RowValue::raw() const {
    if (!doc_) return {};
    const auto& n = doc_->nodes_[index_];
    return {doc_->base_ + n.start, n.len};
}

QString RowValue::plainText() const {
    switch (kind()) {
    case Kind::Nothing:
        return {};
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::True:
        return QStringLiteral("true");
    case Kind::False:
        return QStringLiteral("false");
    case Kind::String:
        return string();
    case Kind::Number: {
        auto d = num();
        return d ? numberText(*d) : QString::fromUtf8(raw().data(), qsizetype(raw().size()));
    }
    case Kind::Array:
    case Kind::Object:
        return QString::fromUtf8(raw().data(), qsizetype(raw().size()));
    }
    return {};
}

} // namespace vetra
