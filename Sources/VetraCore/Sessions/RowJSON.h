#pragma once

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <string_view>
#include <vector>

namespace vetra {

class RowDoc;

// A read-only view of one value inside a RowDoc, or "nothing" (a missing key, an index
// past the end). Views are cheap to copy and valid as long as their document and its bytes.
class RowValue {
public:
    enum class Kind : std::uint8_t { Nothing, Null, False, True, Number, String, Array, Object };

    RowValue() = default;

    Kind kind() const;
    bool exists() const { return doc_ != nullptr; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::True || kind() == Kind::False; }
    bool isTrue() const { return kind() == Kind::True; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Text of a JSON string (decoded); absent for every other kind.
    std::optional<QString> str() const;
    // Text of a JSON string with at least one character (JSON.str).
    std::optional<QString> nonEmptyStr() const;
    // Text of a JSON string, empty for every other kind.
    QString string() const;
    // A finite JSON number (not true or false); absent otherwise.
    std::optional<double> num() const;
    // True when this is a string whose decoded text equals `text` exactly.
    bool is(std::string_view utf8) const;
    // True when this is a string that starts with the given ASCII/UTF-8 bytes.
    bool startsWith(std::string_view utf8) const;

    // Object member; the last one wins when a key repeats. Nothing for non-objects.
    RowValue operator[](std::string_view key) const;
    bool has(std::string_view key) const { return (*this)[key].exists(); }
    // Number of array elements or object members; 0 otherwise.
    int size() const;
    // Array element by position; nothing when out of range or not an array.
    RowValue at(int index) const;

    // Iteration over array elements (or object values); empty for other kinds.
    class Iterator {
    public:
        RowValue operator*() const;
        Iterator& operator++();
        bool operator!=(const Iterator& o) const { return index_ != o.index_; }

    private:
        friend class RowValue;
        Iterator(const RowDoc* doc, std::uint32_t index, bool object)
            : doc_(doc), index_(index), object_(object) {}
        const RowDoc* doc_;
        std::uint32_t index_;
        bool object_;
    };
    Iterator begin() const;
    Iterator end() const;

    // Object keys (decoded), in the order written.
    QList<QString> keys() const;

    // The value's own bytes as written (strings without their quotes).
    std::string_view raw() const;
    // Plain text for display: strings as themselves, numbers in decimal, true/false/null
    // as words, arrays and objects as their JSON text.
    QString plainText() const;

private:
    friend class RowDoc;
    RowValue(const RowDoc* doc, std::uint32_t index) : doc_(doc), index_(index) {}
    const RowDoc* doc_ = nullptr;
    std::uint32_t index_ = 0;
};

// A strict JSON parser built for transcript lines: it parses a record in place, keeps the
// structure as a flat node table and decodes only the texts the readers ask for. One
// document is reused line after line so the node table's memory is kept.
class RowDoc {
public:
    // Parses the bytes without copying them: they must outlive the document's use.
    // Returns false (and an empty document) for anything that is not exactly one JSON value.
    bool parseView(const char* data, qsizetype size);
    // Parses a copy of the bytes.
    bool parse(QByteArray bytes);

    RowValue root() const { return nodes_.empty() ? RowValue() : RowValue(this, 0); }
    // The whole text the document was parsed from.
    std::string_view bytes() const { return {base_, std::size_t(size_)}; }

private:
    friend class RowValue;
    struct Node {
        RowValue::Kind kind;
        bool escaped;        // a string holding backslash escapes
        std::uint32_t start; // byte offset of the value (strings: after the quote)
        std::uint32_t len;   // byte length (strings: without quotes)
        std::uint32_t end;   // index one past this node's subtree
        std::uint32_t count; // array elements or object members
    };
    class Parser;

    QString decode(const Node& n) const;

    QByteArray owned_;
    const char* base_ = nullptr;
    qsizetype size_ = 0;
    std::vector<Node> nodes_;
};

} // namespace vetra
