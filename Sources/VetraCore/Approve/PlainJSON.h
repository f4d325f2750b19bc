#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vetra {

// A JSON value over plain C++ types, shared by the approval hook tool and the app.
// The hook tool must start in a few milliseconds, so this code uses no Qt. Numbers keep
// the exact text they were read with, so a value read from a user's settings file and
// written back keeps every number as it was (a 64-bit id stays exact, 1.50 stays 1.50).
// Texts are UTF-8.
class PlainJSON {
public:
    enum class Type { null, boolean, number, string, array, object };

    struct Member;
    using Array = std::vector<PlainJSON>;
    using Object = std::vector<Member>; // keys unique, in the order first read or set

    PlainJSON() = default;
    static PlainJSON null();
    static PlainJSON boolean(bool b);
    // A number from its JSON text; the text must be a valid JSON number.
    static std::optional<PlainJSON> numberText(std::string_view text);
    static PlainJSON integer(std::int64_t n);
    static PlainJSON string(std::string s);
    // Overloads rather than "= {}" defaults: a default argument here needs the vector's
    // destructor while Member is still incomplete, which clang with libstdc++ rejects.
    static PlainJSON array();
    static PlainJSON array(Array items);
    static PlainJSON object();
    static PlainJSON object(Object members);

    // Parses one JSON text (RFC 8259; surrounding white space allowed). Invalid UTF-8,
    // trailing garbage or nesting deeper than 512 gives nothing. Escaped lone surrogates
    // become U+FFFD.
    static std::optional<PlainJSON> parse(std::string_view text);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::null; }
    bool isBool() const { return type_ == Type::boolean; }
    bool isNumber() const { return type_ == Type::number; }
    bool isString() const { return type_ == Type::string; }
    bool isArray() const { return type_ == Type::array; }
    bool isObject() const { return type_ == Type::object; }

    bool boolValue() const { return bool_; }
    // The string's text, or the number's JSON text.
    const std::string& text() const { return text_; }
    // The number as a 32-bit integer when it is one exactly.
    std::optional<std::int32_t> int32() const;
    const Array& items() const { return items_; }
    Array& items() { return items_; }
    const Object& members() const { return members_; }
    Object& members() { return members_; }

    // Object access: the member's value, or nullptr when absent (or not an object).
    const PlainJSON* find(std::string_view key) const;
    PlainJSON* find(std::string_view key);
    // Replaces the member's value, or appends the member.
    void set(std::string_view key, PlainJSON value);
    // Removes the member; true when there was one.
    bool remove(std::string_view key);

    struct WriteOptions {
        bool pretty = false;        // two-space indentation, one member per line
        bool sortKeys = false;      // by UTF-8 bytes, which is code point order
        bool escapeSlashes = false; // "/" as "\/"
    };
    std::string write(const WriteOptions& options) const;

    bool operator==(const PlainJSON& other) const;

private:
    Type type_ = Type::null;
    bool bool_ = false;
    std::string text_;
    Array items_;
    Object members_;
};

struct PlainJSON::Member {
    std::string key;
    PlainJSON value;
    bool operator==(const Member&) const = default;
};

inline PlainJSON PlainJSON::null() { return {}; }

namespace UTF8 {
// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool valid(std::string_view s);
// Number of code points of valid UTF-8.
std::size_t codePoints(std::string_view s);
} // namespace UTF8

} // namespace vetra
