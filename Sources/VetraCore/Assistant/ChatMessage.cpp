#include "VetraCore/Assistant/ChatMessage.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"

namespace vetra {

namespace {
constexpr EnumRow<ChatMessage::Role> kChatRoles[] = {{ChatMessage::Role::user, "user"},
                                                     {ChatMessage::Role::assistant, "assistant"}};

QString stringMember(const JSONObject& object, const char* key) {
    const auto value = lookupMember(object, QString::fromLatin1(key));
    return value ? value->string().value_or(QString()) : QString();
}
} // namespace

QString rawValue(ChatMessage::Role role) { return rawText(kChatRoles, role); }
std::optional<ChatMessage::Role> parseChatRole(const QString& raw) { return parseText(kChatRoles, raw); }

ContentBlock::ContentBlock(const JSONValue& json) : v_(Other{}) {
    const JSONObject object = json.object().value_or(JSONObject());
    const auto type = lookupMember(object, QStringLiteral("type"));
    const std::optional<QString> name = type ? type->string() : std::nullopt;
    if (name == QLatin1String("text")) {
        v_ = Text{stringMember(object, "text")};
    } else if (name == QLatin1String("tool_use")) {
        const auto input = lookupMember(object, QStringLiteral("input"));
        v_ = ToolUse{stringMember(object, "id"), stringMember(object, "name"),
                     input ? input->object().value_or(JSONObject()) : JSONObject()};
    } else if (name == QLatin1String("tool_result")) {
        v_ = ToolResult{stringMember(object, "tool_use_id"), stringMember(object, "content")};
    } else {
        v_ = Other{object};
    }
}

JSONValue ContentBlock::json() const {
    switch (kind()) {
    case Kind::text:
        return JSONValue::object({{"type", "text"}, {"text", asText()->text}});
    case Kind::toolUse: {
        const ToolUse& use = *asToolUse();
        return JSONValue::object({{"type", "tool_use"}, {"id", use.id}, {"name", use.name}, {"input", use.input}});
    }
    case Kind::toolResult: {
        const ToolResult& result = *asToolResult();
        return JSONValue::object(
            {{"type", "tool_result"}, {"tool_use_id", result.toolUseId}, {"content", result.content}});
    }
    case Kind::other:
        break;
    }
    return JSONValue(asOther()->raw);
}

JSONValue ChatMessage::json() const {
    JSONValue body;
    if (const QString* plain = text()) {
        body = *plain;
    } else {
        JSONArray items;
        for (const ContentBlock& block : *blockList()) items.append(block.json());
        body = std::move(items);
    }
    return JSONValue::object({{"role", rawValue(role)}, {"content", body}});
}

std::optional<QByteArray> JSONText::data(const JSONValue& value) { return value.write(JSONWriteOptions::compact()); }

QString JSONText::compact(const JSONValue& value) {
    const auto bytes = data(value);
    return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("null");
}

std::optional<JSONValue> JSONText::parse(const QByteArray& data) { return JSONValue::parse(data); }
std::optional<JSONValue> JSONText::parse(const QString& text) { return JSONValue::parse(text.toUtf8()); }

QString Args::str(const JSONObject& args, const QString& key) {
    const auto value = lookupMember(args, key);
    const auto text = value ? value->string() : std::nullopt;
    return text ? jsTrimmed(*text) : QString();
}

std::optional<double> Args::num(const JSONObject& args, const QString& key) {
    const auto value = lookupMember(args, key);
    if (!value) return std::nullopt;
    switch (value->kind()) {
    case JSONValue::Kind::Bool:
        return *value->boolValue() ? 1.0 : 0.0;
    case JSONValue::Kind::Number:
        return value->number();
    case JSONValue::Kind::Null:
        return 0.0;
    case JSONValue::Kind::String: {
        const QString text = jsTrimmed(*value->string());
        if (text.isEmpty()) return 0.0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok) return std::nullopt;
        return number;
    }
    case JSONValue::Kind::Array:
    case JSONValue::Kind::Object:
        break;
    }
    return std::nullopt;
}

} // namespace vetra
