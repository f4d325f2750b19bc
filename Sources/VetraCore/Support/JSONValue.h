#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vetra {

class JSONValue;
using JSONArray = QList<JSONValue>;
using JSONObject = QMap<QString, JSONValue>;

// How JSONValue::write lays out its text. Keys are always sorted (by UTF-16 code units)
// at every level, so equal values always give equal bytes.
struct JSONWriteOptions {
    // Two-space indentation, one member or element per line, `"key" : value`.
    bool pretty = false;
    // Writes "/" as "\/" (the store file does, so its bytes stay what older builds wrote).
    bool escapeSlashes = false;

    static JSONWriteOptions compact() { return {}; }
    static JSONWriteOptions store() { return {true, true}; }
};

// The one dynamic JSON value. Every number is a double; text and object keys compare by
// Unicode canonical equivalence (precomposed and decomposed forms are equal).
class JSONValue {
public:
    // The cases, in their fixed order.
    enum class Kind { Bool, Number, String, Array, Object, Null };

    JSONValue() : v_(std::monostate{}) {}
    JSONValue(std::nullptr_t) : v_(std::monostate{}) {}
    JSONValue(bool b) : v_(b) {}
    template <class T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JSONValue(T n) : v_(static_cast<double>(n)) {}
    JSONValue(const QString& s) : v_(s) {}
    JSONValue(QString&& s) : v_(std::move(s)) {}
    JSONValue(const char* utf8) : v_(QString::fromUtf8(utf8)) {}
    JSONValue(QLatin1String s) : v_(QString(s)) {}
    JSONValue(const JSONArray& a) : v_(a) {}
    JSONValue(JSONArray&& a) : v_(std::move(a)) {}
    JSONValue(const JSONObject& o) : v_(o) {}
    JSONValue(JSONObject&& o) : v_(std::move(o)) {}
    // Pointers other than text would otherwise turn into booleans.
    JSONValue(const void*) = delete;

    // Literal helpers: JSONValue::array({1, "a", nullptr}), JSONValue::object({{"a", 1}}).
    static JSONValue array(std::initializer_list<JSONValue> items) { return JSONValue(JSONArray(items)); }
    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);
    static JSONValue null() { return JSONValue(); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }

    // Each accessor is absent for every other case.
    std::optional<bool> boolValue() const;
    std::optional<double> number() const;
    std::optional<QString> string() const;
    std::optional<JSONArray> array() const;
    std::optional<JSONObject> object() const;
    bool isNull() const { return kind() == Kind::Null; }
    // The elements or members in place, empty for every other case. Loop over these rather
    // than over `*array()`: the optional returned by array() is a temporary, and a
    // range-for over what it holds would outlive it.
    const JSONArray& items() const;
    const JSONObject& members() const;

    // The member under `key` of an object; absent for a missing key and for every other
    // case. A member holding null yields null.
    std::optional<JSONValue> operator[](const QString& key) const;
    std::optional<JSONValue> member(const QString& key) const { return (*this)[key]; }

    // Text for display and comparison: booleans as "true"/"false", whole numbers below
    // 1e15 in magnitude as integers, other numbers in their shortest round-trip form,
    // text as itself, everything else "".
    QString looseString() const;

    // True when every number inside is finite, i.e. the value can be written as JSON.
    bool isFinite() const;

    // Reads exactly one JSON value (any kind at the top level). Invalid JSON, trailing
    // garbage and numbers that overflow a double give absent.
    static std::optional<JSONValue> parse(const QByteArray& utf8);
    static std::optional<JSONValue> parse(const QString& text) { return parse(text.toUtf8()); }

    // JSON text in UTF-8; absent when the value holds a non-finite number. Whole numbers
    // below 9e15 in magnitude are written as integers, other numbers in their shortest
    // round-trip form.
    std::optional<QByteArray> write(const JSONWriteOptions& options = JSONWriteOptions::compact()) const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);
    friend bool operator!=(const JSONValue& a, const JSONValue& b) { return !(a == b); }

private:
    std::variant<bool, double, QString, JSONArray, JSONObject, std::monostate> v_;
};

// Consistent with ==: minus zero hashes as zero, canonical-equivalent text hashes alike,
// and an object's hash does not depend on member order.
size_t qHash(const JSONValue& value, size_t seed = 0) noexcept;

// Text keyed the way JSONValue compares it (NFC); the text itself when it needs no change.
QString canonicalText(const QString& text);
// Canonical-equivalence text comparison used by JSONValue.
bool canonicallyEqual(const QString& a, const QString& b);

// The member of an object under `key`, matching keys by canonical equivalence.
std::optional<JSONValue> lookupMember(const JSONObject& object, const QString& key);

// Sets the member under `key`; a member under a canonically equal key is replaced in place,
// so an object never holds two spellings of one key.
void setMember(JSONObject& object, const QString& key, JSONValue value);

// Shortest decimal text of a double that reads back to the same value ("0.5", "1e+16",
// "inf", "-inf", "nan").
QString shortestDoubleText(double d);

// ---------------------------------------------------------------------------------------
// Typed records. A type T is made convertible by specialising JSONCodec<T>:
//
//   template <> struct JSONCodec<Point> {
//       static JSONValue encode(const Point& p) {
//           return JSONObjectBuilder().set("x", p.x).set("y", p.y).build();
//       }
//       static std::optional<Point> decode(const JSONValue& v) {
//           JSONFields in(v);
//           Point p;
//           in.required("x", p.x);
//           in.optional("label", p.label);
//           return in.finish(p);
//       }
//   };
//
// toJSON(value) and fromJSON<T>(json) are the checked entry points: a non-finite number
// makes encoding absent, and a missing required member or a member of the wrong kind makes
// decoding absent. Neither ever throws.
template <class T, class Enable = void> struct JSONCodec;

template <> struct JSONCodec<JSONValue> {
    static JSONValue encode(const JSONValue& v) { return v; }
    static std::optional<JSONValue> decode(const JSONValue& v) { return v; }
};

template <> struct JSONCodec<bool> {
    static JSONValue encode(bool b) { return b; }
    static std::optional<bool> decode(const JSONValue& v) { return v.boolValue(); }
};

template <> struct JSONCodec<double> {
    static JSONValue encode(double d) { return d; }
    static std::optional<double> decode(const JSONValue& v) { return v.number(); }
};

template <> struct JSONCodec<float> {
    static JSONValue encode(float d) { return d; }
    static std::optional<float> decode(const JSONValue& v);
};

// Integers decode only from whole numbers that fit the type (1.5 or 1e300 are no int).
template <class T> struct JSONCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static JSONValue encode(T n) { return n; }
    static std::optional<T> decode(const JSONValue& v);
};

template <> struct JSONCodec<QString> {
    static JSONValue encode(const QString& s) { return s; }
    static std::optional<QString> decode(const JSONValue& v) { return v.string(); }
};

// Byte blobs travel as standard Base64 text.
template <> struct JSONCodec<QByteArray> {
    static JSONValue encode(const QByteArray& b);
    static std::optional<QByteArray> decode(const JSONValue& v);
};

// An optional value is null when empty, and decodes null as empty.
template <class T> struct JSONCodec<std::optional<T>> {
    static JSONValue encode(const std::optional<T>& o) { return o ? JSONCodec<T>::encode(*o) : JSONValue(); }
    static std::optional<std::optional<T>> decode(const JSONValue& v) {
        if (v.isNull()) return std::optional<T>();
        auto inner = JSONCodec<T>::decode(v);
        if (!inner) return std::nullopt;
        return std::optional<T>(std::move(*inner));
    }
};

template <class T> struct JSONCodec<QList<T>> {
    static JSONValue encode(const QList<T>& list) {
        JSONArray out;
        out.reserve(list.size());
        for (const auto& item : list)
            out.append(JSONCodec<T>::encode(item));
        return out;
    }
    static std::optional<QList<T>> decode(const JSONValue& v) {
        auto items = v.array();
        if (!items) return std::nullopt;
        QList<T> out;
        out.reserve(items->size());
        for (const auto& item : *items) {
            auto decoded = JSONCodec<T>::decode(item);
            if (!decoded) return std::nullopt;
            out.append(std::move(*decoded));
        }
        return out;
    }
};

template <class T> struct JSONCodec<QMap<QString, T>, std::enable_if_t<!std::is_same_v<T, JSONValue>>> {
    static JSONValue encode(const QMap<QString, T>& map) {
        JSONObject out;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), JSONCodec<T>::encode(it.value()));
        return out;
    }
    static std::optional<QMap<QString, T>> decode(const JSONValue& v) {
        auto members = v.object();
        if (!members) return std::nullopt;
        QMap<QString, T> out;
        for (auto it = members->cbegin(); it != members->cend(); ++it) {
            auto decoded = JSONCodec<T>::decode(it.value());
            if (!decoded) return std::nullopt;
            out.insert(it.key(), std::move(*decoded));
        }
        return out;
    }
};

template <> struct JSONCodec<JSONObject> {
    static JSONValue encode(const JSONObject& o) { return o; }
    static std::optional<JSONObject> decode(const JSONValue& v) { return v.object(); }
};

// Enumerations stored as their text raw value: specialise as
//   template <> struct JSONCodec<Skin> : JSONTextEnumCodec<Skin, rawValue, parseSkin> {};
template <class E, QString (*Raw)(E), std::optional<E> (*Parse)(const QString&)> struct JSONTextEnumCodec {
    static JSONValue encode(E e) { return Raw(e); }
    static std::optional<E> decode(const JSONValue& v) {
        auto text = v.string();
        if (!text) return std::nullopt;
        return Parse(*text);
    }
};

// The JSON form of a typed value; absent when it holds a non-finite number.
template <class T> std::optional<JSONValue> toJSON(const T& value) {
    JSONValue v = JSONCodec<T>::encode(value);
    if (!v.isFinite()) return std::nullopt;
    return v;
}

// A typed value built from JSON; absent when the value does not fit the type.
template <class T> std::optional<T> fromJSON(const JSONValue& value) {
    if (!value.isFinite()) return std::nullopt;
    return JSONCodec<T>::decode(value);
}

// Builds the object of a record, member by member.
class JSONObjectBuilder {
public:
    template <class T> JSONObjectBuilder& set(const QString& key, const T& value) {
        members_.insert(key, JSONCodec<T>::encode(value));
        return *this;
    }
    // Leaves the member out when the value is empty.
    template <class T> JSONObjectBuilder& setIfPresent(const QString& key, const std::optional<T>& value) {
        if (value) members_.insert(key, JSONCodec<T>::encode(*value));
        return *this;
    }
    JSONValue build() const { return members_; }

private:
    JSONObject members_;
};

// Reads the members of a record. Any failure (not an object, a required member missing,
// a member of the wrong kind) is remembered, and finish() then yields absent.
class JSONFields {
public:
    explicit JSONFields(const JSONValue& value);

    bool ok() const { return ok_; }

    // A member that must be there and must fit T.
    template <class T> bool required(const QString& key, T& out) {
        if (!ok_) return false;
        auto member = lookupMember(members_, key);
        if (!member) return fail();
        auto decoded = JSONCodec<T>::decode(*member);
        if (!decoded) return fail();
        out = std::move(*decoded);
        return true;
    }
    // A member that may be missing or null (out stays empty); when present it must fit T.
    template <class T> bool optional(const QString& key, std::optional<T>& out) {
        if (!ok_) return false;
        auto member = lookupMember(members_, key);
        if (!member || member->isNull()) {
            out.reset();
            return true;
        }
        auto decoded = JSONCodec<T>::decode(*member);
        if (!decoded) return fail();
        out = std::move(*decoded);
        return true;
    }
    // A member that may be missing (out keeps its default); when present it must fit T.
    template <class T> bool withDefault(const QString& key, T& out) {
        if (!ok_) return false;
        auto member = lookupMember(members_, key);
        if (!member) return true;
        auto decoded = JSONCodec<T>::decode(*member);
        if (!decoded) return fail();
        out = std::move(*decoded);
        return true;
    }

    template <class T> std::optional<T> finish(T value) const {
        if (!ok_) return std::nullopt;
        return value;
    }

private:
    bool fail() {
        ok_ = false;
        return false;
    }
    JSONObject members_;
    bool ok_ = true;
};

namespace detail {
// The number of a value when it is a finite whole number, widened so that the limits of
// 64-bit integer types compare exactly.
std::optional<long double> wholeNumber(const JSONValue& v);
} // namespace detail

template <class T>
std::optional<T> JSONCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>::decode(
    const JSONValue& v) {
    auto x = detail::wholeNumber(v);
    if (!x) return std::nullopt;
    if (*x < static_cast<long double>(std::numeric_limits<T>::min()) ||
        *x > static_cast<long double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(*x);
}

} // namespace vetra

template <> struct std::hash<vetra::JSONValue> {
    size_t operator()(const vetra::JSONValue& v) const noexcept { return vetra::qHash(v); }
};
