#include "VetraNative/Mail/AnthropicModel.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Connections/Vault.h"
#include "VetraCore/Support/JSRegex.h"

namespace vetra {

namespace anthropicdetail {
const QString noObject = QStringLiteral("No object generated: the model returned no json tool call.");
const QString noText = QStringLiteral("No text generated: the model returned no text.");
} // namespace anthropicdetail

AnthropicModel::APIError::APIError(int status, const QString& message)
    : MailFailure(jsPrefix(message, 160)), status_(status) {}

AnthropicModel::AnthropicModel(QString modelId, QString key, std::optional<QString> workspace,
                               HTTPClient& http, int maxTokens, QString url)
    : modelId_(std::move(modelId)), key_(std::move(key)), workspace_(std::move(workspace)), http_(http),
      maxTokens_(maxTokens), url_(std::move(url)) {}

std::shared_ptr<AnthropicModel> AnthropicModel::fromVault(Vault& vault, const QString& modelId,
                                                          HTTPClient& http) {
    const auto key = vault.get(SecretKey::anthropicKey);
    if (!key) return nullptr;
    return std::make_shared<AnthropicModel>(modelId, *key, vault.get(SecretKey::anthropicWorkspace), http);
}

QCoro::Task<HTTPResponse> AnthropicModel::once(const JSONObject& body) {
    HTTPRequest request;
    request.method = QStringLiteral("POST");
    request.url = url_;
    request.headers = {{QStringLiteral("x-api-key"), key_},
                       {QStringLiteral("anthropic-version"), QStringLiteral("2023-06-01")},
                       {QStringLiteral("content-type"), QStringLiteral("application/json")}};
    if (workspace_ && !workspace_->isEmpty())
        request.headers.insert(QStringLiteral("anthropic-workspace-id"), *workspace_);
    if (const auto bytes = JSONValue(body).write()) request.body = *bytes;
    request.timeout = requestTimeout;
    co_return co_await http_.send(request);
}

QCoro::Task<JSONValue> AnthropicModel::send(JSONObject body) {
    HTTPResponse response = co_await once(body);
    // A model that does not take the thinking setting says so in a 400; one retry without it.
    if (response.status == 400 && response.text().contains(QStringLiteral("thinking")) &&
        body.contains(QStringLiteral("thinking"))) {
        body.remove(QStringLiteral("thinking"));
        response = co_await once(body);
    }
    if (response.ok()) co_return JSONValue::parse(response.body).value_or(JSONValue());
    QString message = QString::number(response.status);
    if (const auto json = response.json())
        if (const auto error = (*json)[QStringLiteral("error")])
            if (const auto text = (*error)[QStringLiteral("message")]; text && text->string())
                message = *text->string();
    throw APIError(response.status, message);
}

QCoro::Task<JSONValue> AnthropicModel::generateObject(QString system, QString prompt, JSONValue schema) {
    JSONObject body{
        {QStringLiteral("model"), modelId_},
        {QStringLiteral("max_tokens"), maxTokens_},
        {QStringLiteral("system"), system},
        {QStringLiteral("thinking"), JSONValue::object({{"type", "disabled"}})},
        {QStringLiteral("messages"),
         JSONValue::array({JSONValue::object({{"role", "user"}, {"content", prompt}})})},
        {QStringLiteral("tools"),
         JSONValue::array({JSONValue::object(
             {{"name", "json"}, {"description", "Respond with a JSON object."}, {"input_schema", schema}})})},
        {QStringLiteral("tool_choice"), JSONValue::object({{"type", "tool"}, {"name", "json"}})}};
    const JSONValue answer = co_await send(body);
    const auto content =
        answer.kind() == JSONValue::Kind::Object ? answer[QStringLiteral("content")] : std::nullopt;
    if (content)
        for (const JSONValue& block : content->items()) {
            if (block.kind() != JSONValue::Kind::Object) continue;
            const auto type = block[QStringLiteral("type")];
            if (!type || type->string() != QStringLiteral("tool_use")) continue;
            // Only the first tool call counts.
            if (const auto input = block[QStringLiteral("input")]) co_return *input;
            break;
        }
    throw APIError(200, anthropicdetail::noObject);
}

QCoro::Task<QString> AnthropicModel::generateText(QString system, QString prompt) {
    JSONObject body{{QStringLiteral("model"), modelId_},
                    {QStringLiteral("max_tokens"), maxTokens_},
                    {QStringLiteral("system"), system},
                    {QStringLiteral("thinking"), JSONValue::object({{"type", "disabled"}})},
                    {QStringLiteral("messages"),
                     JSONValue::array({JSONValue::object({{"role", "user"}, {"content", prompt}})})}};
    const JSONValue answer = co_await send(body);
    QString text;
    if (answer.kind() == JSONValue::Kind::Object)
        if (const auto content = answer[QStringLiteral("content")])
            for (const JSONValue& block : content->items()) {
                if (block.kind() != JSONValue::Kind::Object) continue;
                const auto type = block[QStringLiteral("type")];
                if (!type || type->string() != QStringLiteral("text")) continue;
                if (const auto piece = block[QStringLiteral("text")]; piece && piece->string())
                    text += *piece->string();
            }
    // An answer that is not JSON, or holds no words, is a failed call, never an empty reply.
    if (jsTrimmed(text).isEmpty()) throw APIError(200, anthropicdetail::noText);
    co_return text;
}

} // namespace vetra
