#pragma once

#include "VetraCore/Assistant/ChatMessage.h"
#include "VetraCore/Assistant/Persona.h"
#include "VetraCore/Assistant/ToolRegistry.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class LocalCal;

// How the assistant posts to the messages endpoint. Throws HTTPTransportError when no answer
// came (no connection, time-out, cancellation); every status is an answer.
class AssistantTransport {
public:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    virtual ~AssistantTransport() = default;
    virtual QCoro::Task<Answer> post(QString url, QMap<QString, QString> headers, QByteArray body) = 0;
};

// The transport over the app's one web client.
class WebClientTransport : public AssistantTransport {
public:
    WebClientTransport(HTTPClient& http, double timeout) : http_(http), timeout_(timeout) {}
    QCoro::Task<Answer> post(QString url, QMap<QString, QString> headers, QByteArray body) override;

private:
    HTTPClient& http_;
    double timeout_;
};

// One tool call that was made.
struct AssistantStep {
    QString tool;
    JSONObject args;
    QString result;
    bool operator==(const AssistantStep&) const = default;
};

// Told before each tool call.
struct AssistantProgress {
    QString tool;
    JSONObject args;
    std::optional<QString> label;
    bool operator==(const AssistantProgress&) const = default;
};

// The outcome of one request; every failure is one of these, with a sentence to speak.
struct AssistantReply {
    bool ok = false;
    QString speech;
    QList<AssistantStep> steps;
    std::optional<QString> error; // a short technical reason, for the log
    bool mock = false;
    bool operator==(const AssistantReply&) const = default;
};

// Turns one request into one short spoken answer: the conversation, a system prompt and every
// registered tool go to the messages endpoint; the tools the model asks for run, their results
// go back, until the model answers in words or eight tool turns have run. Keeps the
// conversation between requests within the persona's budget; a failed request takes this
// run's messages back out. Main thread only; its caller runs one request at a time. A request
// still waiting when the assistant is destroyed ends at its next step, unanswered, without
// touching it.
class Assistant {
public:
    static inline const QString api = QStringLiteral("https://api.anthropic.com/v1/messages");
    static constexpr int maxSteps = 8;
    static inline const QString defaultModel = QStringLiteral("claude-sonnet-5");
    static constexpr int maxTokensPerAnswer = 600;

    struct Deps {
        ToolRegistry* registry = nullptr;
        std::shared_ptr<AssistantTransport> transport;
        // A secret or setting by name (the vault).
        std::function<std::optional<QString>(const QString& name)> credential;
        std::function<QCoro::Task<StandingState>()> standing;
        std::function<RoastLevel()> roast;
        std::function<QString()> userName;
        std::function<LocalCal()> calendar;
        bool devMock = false;
        QString url = api; // tests give a local server
    };

    explicit Assistant(Deps deps);

    QCoro::Task<AssistantReply> run(QString text);
    void resetHistory() { history_.clear(); }
    bool isConfigured() const;
    const QList<ChatMessage>& history() const { return history_; }

    std::function<void(const AssistantProgress&)> onProgress;

private:
    void trimInPlace();
    void rollBack(int count);
    AssistantReply failed(Persona::NoModelReason reason, QString error, QList<AssistantStep> steps) const;
    // The outcome of a request whose assistant went while it waited; it reads nothing of it.
    static AssistantReply gone(QList<AssistantStep> steps);

    Deps deps_;
    QList<ChatMessage> history_;
    // A request in flight watches this across each of its waits: its owner may go meanwhile
    // (the app ending while the model answers), and the answer that comes afterwards must not
    // reach into the freed assistant.
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
};

} // namespace vetra
