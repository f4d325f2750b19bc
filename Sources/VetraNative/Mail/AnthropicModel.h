#pragma once

#include "VetraCore/Mail/LanguageModel.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QString>

#include <memory>
#include <optional>

namespace vetra {

class Vault;

// The language model of mail triage and reply drafting over the Anthropic Messages API: a
// structured object through a forced tool call, or plain text. A plain value that keeps no
// state between calls; the key is sent only as the "x-api-key" header and never shown.
class AnthropicModel : public LanguageModel {
public:
    // The error of a failed call. Its sentence is the service's own message (or the status),
    // at most 160 UTF-16 units, without the status.
    class APIError : public MailFailure {
    public:
        APIError(int status, const QString& message);
        int status() const { return status_; }

    private:
        int status_;
    };

    // The one endpoint the app uses; tests give a local one.
    static inline const QString messagesURL = QStringLiteral("https://api.anthropic.com/v1/messages");
    static constexpr double requestTimeout = 120;
    static constexpr int defaultMaxTokens = 4096;

    AnthropicModel(QString modelId, QString key, std::optional<QString> workspace, HTTPClient& http,
                   int maxTokens = defaultMaxTokens, QString url = messagesURL);

    // A model over the vault's "ANTHROPIC_API_KEY" (and "ANTHROPIC_WORKSPACE_ID" when set);
    // nothing without a key.
    static std::shared_ptr<AnthropicModel> fromVault(Vault& vault, const QString& modelId, HTTPClient& http);

    QString modelId() const override { return modelId_; }
    QCoro::Task<JSONValue> generateObject(QString system, QString prompt, JSONValue schema) override;
    QCoro::Task<QString> generateText(QString system, QString prompt) override;

private:
    QCoro::Task<JSONValue> send(JSONObject body);
    QCoro::Task<HTTPResponse> once(const JSONObject& body);

    const QString modelId_;
    const QString key_;
    const std::optional<QString> workspace_;
    HTTPClient& http_;
    const int maxTokens_;
    const QString url_;
};

} // namespace vetra
