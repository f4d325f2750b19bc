#include "VetraCore/Support/JSONValue.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <cstring>

namespace vetra {

namespace {

// Below U+0300 every character is its own NFC form and composes with nothing before it,
// so text made only of such characters needs no normalisation.
bool needsNormalising(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300) return true;
    return false;
}

bool objectsEqual(const JSONObject& a, const JSONObject& b) {
    if (a.size() != b.size()) return false;
    bool exactKeys = true;
    for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib) {
        if (ia.key() != ib.key()) {
            exactKeys = false;
            break;
        }
    }
    if (exactKeys) {
        for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib)
            if (!(ia.value() == ib.value())) return false;
        return true;
    }
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        auto other = lookupMember(b, it.key());
        if (!other || !(*other == it.value())) return false;
    }
    return true;
}

bool hasNonFinite(const JSONValue& v) { return !v.isFinite(); }

QByteArray numberText(double d) {
    if (d == std::trunc(d) && std::fabs(d) < 9e15) return QByteArray::number(static_cast<qint64>(d));
    return shortestDoubleText(d).toLatin1();
}

void writeStringPart(QByteArray& out, QStringView text, bool escapeSlashes) {
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            if (escapeSlashes)
                out.append("\\/");
            else
                out.append('/');
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xf]);
            } else {
                out.append(ch);
            }
        }
    }
}

void writeString(QByteArray& out, const QString& text, bool escapeSlashes) {
    out.append('"');
    // A byte order mark is written as its escape: Qt's reader drops one that opens a string,
    // so a text starting with it would come back without it.
    const QChar byteOrderMark(0xFEFF);
    qsizetype from = 0;
    for (;;) {
        const qsizetype mark = text.indexOf(byteOrderMark, from);
        const qsizetype end = mark < 0 ? text.size() : mark;
        writeStringPart(out, QStringView(text).mid(from, end - from), escapeSlashes);
        if (mark < 0) break;
        out.append("\\ufeff");
        from = mark + 1;
    }
    out.append('"');
}

void indent(QByteArray& out, int depth) {
    out.append('\n');
    out.append(QByteArray(depth * 2, ' '));
}

void writeValue(QByteArray& out, const JSONValue& v, const JSONWriteOptions& options, int depth) {
    switch (v.kind()) {
    case JSONValue::Kind::Bool:
        out.append(*v.boolValue() ? "true" : "false");
        return;
    case JSONValue::Kind::Number:
        out.append(numberText(*v.number()));
        return;
    case JSONValue::Kind::String:
        writeString(out, *v.string(), options.escapeSlashes);
        return;
    case JSONValue::Kind::Null:
        out.append("null");
        return;
    case JSONValue::Kind::Array: {
        const JSONArray items = *v.array();
        if (items.isEmpty()) {
            out.append("[]");
            return;
        }
        out.append('[');
        bool first = true;
        for (const auto& item : items) {
            if (!first) out.append(',');
            first = false;
            if (options.pretty) indent(out, depth + 1);
            writeValue(out, item, options, depth + 1);
        }
        if (options.pretty) indent(out, depth);
        out.append(']');
        return;
    }
    case JSONValue::Kind::Object: {
        const JSONObject members = *v.object();
        if (members.isEmpty()) {
            out.append("{}");
            return;
        }
        // QMap keeps its keys ordered by QString's operator<, i.e. by UTF-16 code units.
        out.append('{');
        bool first = true;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (!first) out.append(',');
            first = false;
            if (options.pretty) indent(out, depth + 1);
            writeString(out, it.key(), options.escapeSlashes);
            out.append(options.pretty ? " : " : ":");
            writeValue(out, it.value(), options, depth + 1);
        }
        if (options.pretty) indent(out, depth);
        out.append('}');
        return;
    }
    }
}

// A strict syntax check (RFC 8259) run before Qt's reader, which on its own accepts
// ".5", "1.", raw control characters in strings, unknown escapes and lone surrogates.
class StrictSyntax {
public:
    explicit StrictSyntax(const QByteArray& text) : p_(text.constData()), end_(p_ + text.size()) {}

    bool valid() {
        space();
        if (!value(0)) return false;
        space();
        return p_ == end_;
    }

private:
    // Deeper nesting than Qt's reader allows is rejected here already.
    static constexpr int kMaxDepth = 1000;
    const char* p_;
    const char* end_;

    bool at(char c) const { return p_ < end_ && *p_ == c; }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    bool word(const char* w) {
        for (; *w; ++w, ++p_)
            if (p_ >= end_ || *p_ != *w) return false;
        return true;
    }
    bool digits() {
        if (p_ >= end_ || !digit(*p_)) return false;
        while (p_ < end_ && digit(*p_))
            ++p_;
        return true;
    }
    bool number() {
        if (at('-')) ++p_;
        if (at('0'))
            ++p_;
        else if (!digits())
            return false;
        if (at('.')) {
            ++p_;
            if (!digits()) return false;
        }
        if (at('e') || at('E')) {
            ++p_;
            if (at('+') || at('-')) ++p_;
            if (!digits()) return false;
        }
        return true;
    }
    // Four hexadecimal digits after "\u".
    int unit() {
        if (end_ - p_ < 4) return -1;
        int u = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(*p_++);
            if (h < 0) return -1;
            u = u * 16 + h;
        }
        return u;
    }
    bool string() {
        ++p_; // opening quote
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_++);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (p_ >= end_) return false;
            const char e = *p_++;
            if (e == 'u') {
                const int u = unit();
                if (u < 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (!word("\\u")) return false;
                    const int low = unit();
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                }
            } else if (!strchr("\"\\/bfnrt", e) || e == '\0') {
                return false;
            }
        }
        return false;
    }
    bool value(int depth) {
        if (p_ >= end_) return false;
        switch (*p_) {
        case '{': {
            if (depth >= kMaxDepth) return false;
            ++p_;
            space();
            if (at('}')) return ++p_, true;
            for (;;) {
                if (!at('"') || !string()) return false;
                space();
                if (!at(':')) return false;
                ++p_;
                space();
                if (!value(depth + 1)) return false;
                space();
                if (at('}')) return ++p_, true;
                if (!at(',')) return false;
                ++p_;
                space();
            }
        }
        case '[': {
            if (depth >= kMaxDepth) return false;
            ++p_;
            space();
            if (at(']')) return ++p_, true;
            for (;;) {
                if (!value(depth + 1)) return false;
                space();
                if (at(']')) return ++p_, true;
                if (!at(',')) return false;
                ++p_;
                space();
            }
        }
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }
};

std::optional<JSONValue> fromQt(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return JSONValue();
    case QJsonValue::Bool:
        return JSONValue(v.toBool());
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        return JSONValue(d);
    }
    case QJsonValue::String:
        return JSONValue(v.toString());
    case QJsonValue::Array: {
        const QJsonArray source = v.toArray();
        JSONArray items;
        items.reserve(source.size());
        for (const auto& item : source) {
            auto converted = fromQt(item);
            if (!converted) return std::nullopt;
            items.append(std::move(*converted));
        }
        return JSONValue(std::move(items));
    }
    case QJsonValue::Object: {
        const QJsonObject source = v.toObject();
        JSONObject members;
        for (auto it = source.begin(); it != source.end(); ++it) {
            auto converted = fromQt(it.value());
            if (!converted) return std::nullopt;
            members.insert(it.key(), std::move(*converted));
        }
        return JSONValue(std::move(members));
    }
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

} // namespace

QString canonicalText(const QString& text) {
    if (!needsNormalising(text)) return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) return true;
    if (!needsNormalising(a) && !needsNormalising(b)) return false;
    return canonicalText(a) == canonicalText(b);
}

std::optional<JSONValue> lookupMember(const JSONObject& object, const QString& key) {
    auto exact = object.constFind(key);
    if (exact != object.cend()) return *exact;
    const bool keyNeeds = needsNormalising(key);
    const QString wanted = keyNeeds ? canonicalText(key) : key;
    for (auto it = object.cbegin(); it != object.cend(); ++it) {
        // Only keys outside the always-normal range can match differently spelled text.
        if (!keyNeeds && !needsNormalising(it.key())) continue;
        if (canonicalText(it.key()) == wanted) return it.value();
    }
    return std::nullopt;
}

void setMember(JSONObject& object, const QString& key, JSONValue value) {
    auto exact = object.find(key);
    if (exact != object.end()) {
        *exact = std::move(value);
        return;
    }
    const bool keyNeeds = needsNormalising(key);
    const QString wanted = keyNeeds ? canonicalText(key) : key;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keyNeeds && !needsNormalising(it.key())) continue;
        if (canonicalText(it.key()) == wanted) {
            *it = std::move(value);
            return;
        }
    }
    object.insert(key, std::move(value));
}

QString shortestDoubleText(double d) {
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members) {
    JSONObject out;
    for (const auto& [key, value] : members)
        out.insert(key, value);
    return JSONValue(std::move(out));
}

std::optional<bool> JSONValue::boolValue() const {
    if (auto p = std::get_if<bool>(&v_)) return *p;
    return std::nullopt;
}

std::optional<double> JSONValue::number() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
    return std::nullopt;
}

std::optional<QString> JSONValue::string() const {
    if (auto p = std::get_if<QString>(&v_)) return *p;
    return std::nullopt;
}

std::optional<JSONArray> JSONValue::array() const {
    if (auto p = std::get_if<JSONArray>(&v_)) return *p;
    return std::nullopt;
}

std::optional<JSONObject> JSONValue::object() const {
    if (auto p = std::get_if<JSONObject>(&v_)) return *p;
    return std::nullopt;
}

const JSONArray& JSONValue::items() const {
    static const JSONArray none;
    if (auto p = std::get_if<JSONArray>(&v_)) return *p;
    return none;
}

const JSONObject& JSONValue::members() const {
    static const JSONObject none;
    if (auto p = std::get_if<JSONObject>(&v_)) return *p;
    return none;
}

std::optional<JSONValue> JSONValue::operator[](const QString& key) const {
    if (auto p = std::get_if<JSONObject>(&v_)) return lookupMember(*p, key);
    return std::nullopt;
}

QString JSONValue::looseString() const {
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(v_) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number: {
        const double d = std::get<double>(v_);
        if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
        return shortestDoubleText(d);
    }
    case Kind::String:
        return std::get<QString>(v_);
    case Kind::Array:
    case Kind::Object:
    case Kind::Null:
        break;
    }
    return QString();
}

bool JSONValue::isFinite() const {
    switch (kind()) {
    case Kind::Number:
        return std::isfinite(std::get<double>(v_));
    case Kind::Array:
        for (const auto& item : std::get<JSONArray>(v_))
            if (hasNonFinite(item)) return false;
        return true;
    case Kind::Object:
        for (const auto& member : std::get<JSONObject>(v_))
            if (hasNonFinite(member)) return false;
        return true;
    case Kind::Bool:
    case Kind::String:
    case Kind::Null:
        break;
    }
    return true;
}

std::optional<JSONValue> JSONValue::parse(const QByteArray& utf8) {
    // Qt's reader only accepts an object or a list at the top level, so the text is read
    // as the single element of a list; anything after the value makes the list invalid
    // or longer than one element.
    if (!StrictSyntax(utf8).valid()) return std::nullopt;
    QByteArray wrapped;
    wrapped.reserve(utf8.size() + 2);
    wrapped.append('[').append(utf8).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    const QJsonArray outer = document.array();
    if (outer.size() != 1) return std::nullopt;
    return fromQt(outer.at(0));
}

std::optional<QByteArray> JSONValue::write(const JSONWriteOptions& options) const {
    if (!isFinite()) return std::nullopt;
    QByteArray out;
    writeValue(out, *this, options, 0);
    return out;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case JSONValue::Kind::Bool:
        return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    case JSONValue::Kind::Number:
        return std::get<double>(a.v_) == std::get<double>(b.v_);
    case JSONValue::Kind::String:
        return canonicallyEqual(std::get<QString>(a.v_), std::get<QString>(b.v_));
    case JSONValue::Kind::Array:
        return std::get<JSONArray>(a.v_) == std::get<JSONArray>(b.v_);
    case JSONValue::Kind::Object:
        return objectsEqual(std::get<JSONObject>(a.v_), std::get<JSONObject>(b.v_));
    case JSONValue::Kind::Null:
        return true;
    }
    return false;
}

size_t qHash(const JSONValue& value, size_t seed) noexcept {
    const size_t kindSeed = ::qHash(static_cast<int>(value.kind()), seed);
    switch (value.kind()) {
    case JSONValue::Kind::Bool:
        return ::qHash(*value.boolValue(), kindSeed);
    case JSONValue::Kind::Number: {
        const double d = *value.number();
        return ::qHash(d == 0 ? 0.0 : d, kindSeed);
    }
    case JSONValue::Kind::String:
        return ::qHash(canonicalText(*value.string()), kindSeed);
    case JSONValue::Kind::Array: {
        size_t h = kindSeed;
        for (const auto& item : value.items())
            h = qHash(item, h);
        return h;
    }
    case JSONValue::Kind::Object: {
        // Summed so the order in which canonical keys would sort does not matter.
        size_t sum = 0;
        const JSONObject members = *value.object();
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            sum += qHash(it.value(), ::qHash(canonicalText(it.key()), kindSeed));
        return ::qHash(sum, kindSeed);
    }
    case JSONValue::Kind::Null:
        break;
    }
    return kindSeed;
}

JSONFields::JSONFields(const JSONValue& value) {
    if (auto members = value.object())
        members_ = std::move(*members);
    else
        ok_ = false;
}

namespace detail {
std::optional<long double> wholeNumber(const JSONValue& v) {
    auto d = v.number();
    if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
    return static_cast<long double>(*d);
}
} // namespace detail

std::optional<float> JSONCodec<float>::decode(const JSONValue& v) {
    auto d = v.number();
    if (!d || std::fabs(*d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*d);
}

JSONValue JSONCodec<QByteArray>::encode(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }

std::optional<QByteArray> JSONCodec<QByteArray>::decode(const JSONValue& v) {
    auto text = v.string();
    if (!text) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(
        text->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return *result;
}

} // namespace vetra
