#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace vetra {

// One block of a structured turn, in the messages API's own shape. A block of a type the
// assistant does not read (a thinking block, say) is kept whole, so the next request carries
// it back unchanged.
class ContentBlock {
public:
    struct Text {
        QString text;
        bool operator==(const Text&) const = default;
    };
    struct ToolUse {
        QString id;
        QString name;
        JSONObject input; // always an object
        bool operator==(const ToolUse&) const = default;
    };
    // A tool's outcome, always one plain sentence: no error flag, no nested blocks.
    struct ToolResult {
        QString toolUseId;
        QString content;
        bool operator==(const ToolResult&) const = default;
    };
    struct Other {
        JSONObject raw; // the whole object as it arrived, its "type" included
        bool operator==(const Other&) const = default;
    };
    enum class Kind { text, toolUse, toolResult, other };

    static ContentBlock text(QString text) { return ContentBlock(Text{std::move(text)}); }
    static ContentBlock toolUse(QString id, QString name, JSONObject input) {
        return ContentBlock(ToolUse{std::move(id), std::move(name), std::move(input)});
    }
    static ContentBlock toolResult(QString toolUseId, QString content) {
        return ContentBlock(ToolResult{std::move(toolUseId), std::move(content)});
    }
    static ContentBlock other(JSONObject raw) { return ContentBlock(Other{std::move(raw)}); }

    // One element of a response's "content" array; never fails (anything unreadable is
    // `other`, a value that is no object the empty one).
    explicit ContentBlock(const JSONValue& json);

    Kind kind() const { return Kind(v_.index()); }
    const Text* asText() const { return std::get_if<Text>(&v_); }
    const ToolUse* asToolUse() const { return std::get_if<ToolUse>(&v_); }
    const ToolResult* asToolResult() const { return std::get_if<ToolResult>(&v_); }
    const Other* asOther() const { return std::get_if<Other>(&v_); }

    JSONValue json() const;

    bool operator==(const ContentBlock&) const = default;

private:
    template <class T> explicit ContentBlock(T value) : v_(std::move(value)) {}
    std::variant<Text, ToolUse, ToolResult, Other> v_;
};

// One turn of the conversation: what the user said as plain text, or a list of blocks (the
// model's answers, the tool results).
struct ChatMessage {
    enum class Role { user, assistant };
    using Blocks = QList<ContentBlock>;

    Role role = Role::user;
    std::variant<QString, Blocks> content;

    static ChatMessage user(QString text) { return {Role::user, std::move(text)}; }
    static ChatMessage blocks(Role role, Blocks blocks) { return {role, std::move(blocks)}; }

    const QString* text() const { return std::get_if<QString>(&content); }
    const Blocks* blockList() const { return std::get_if<Blocks>(&content); }

    JSONValue json() const;

    bool operator==(const ChatMessage&) const = default;
};

QString rawValue(ChatMessage::Role role); // "user", "assistant"
std::optional<ChatMessage::Role> parseChatRole(const QString& raw);

// JSON as the messages API gets it: compact, keys sorted, slashes not escaped.
namespace JSONText {
std::optional<QByteArray> data(const JSONValue& value);
// The text of data(value); "null" when the value cannot be written.
QString compact(const JSONValue& value);
std::optional<JSONValue> parse(const QByteArray& data);
std::optional<JSONValue> parse(const QString& text);
} // namespace JSONText

// How the tools read their argument object.
namespace Args {
// The string under the key without white space and line breaks at its ends; "" for a
// missing key or any other kind of value.
QString str(const JSONObject& args, const QString& key);
// A number read leniently: true 1, false 0, null 0, a number itself, a string trimmed (empty
// gives 0, otherwise the whole text must be a number); nothing for arrays, objects, a
// missing key or a string that is no number.
std::optional<double> num(const JSONObject& args, const QString& key);
} // namespace Args

} // namespace vetra
