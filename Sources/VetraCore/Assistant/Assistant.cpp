#include "VetraCore/Assistant/Assistant.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"

namespace vetra {

QCoro::Task<AssistantTransport::Answer> WebClientTransport::post(QString url, QMap<QString, QString> headers,
                                                                  QByteArray body) {
    HTTPRequest request;
    request.method = QStringLiteral("POST");
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeout = timeout_;
    // A reply of the model is a few kilobytes; anything far past that is not one.
    request.maxBody = 4 * 1024 * 1024;
    const HTTPResponse response = co_await http_.send(std::move(request));
    co_return Answer{response.status, response.body};
}

Assistant::Assistant(Deps deps) : deps_(std::move(deps)) {}

bool Assistant::isConfigured() const {
    const auto key = deps_.credential ? deps_.credential(SecretKey::anthropicKey) : std::nullopt;
    return key && !key->isEmpty();
}

void Assistant::trimInPlace() {
    const QList<ChatMessage> kept = Persona::trimHistory(history_, Persona::maxMessages, Persona::maxTokens);
    if (kept.isEmpty()) {
        if (!history_.isEmpty()) history_ = {history_.last()};
    } else if (kept.size() != history_.size()) {
        history_ = kept;
    }
}

void Assistant::rollBack(int count) {
    const qsizetype n = std::min<qsizetype>(history_.size(), count);
    history_.remove(history_.size() - n, n);
}

AssistantReply Assistant::gone(QList<AssistantStep> steps) {
    return AssistantReply{false, QString(), std::move(steps), QStringLiteral("ended: the assistant went before the answer"),
                          false};
}

AssistantReply Assistant::failed(Persona::NoModelReason reason, QString error, QList<AssistantStep> steps) const {
    return AssistantReply{false, Persona::noModelReply(reason), std::move(steps), std::move(error), true};
}

QCoro::Task<AssistantReply> Assistant::run(QString input) {
    const QString text = jsTrimmed(input);
    if (text.isEmpty()) co_return AssistantReply{false, QStringLiteral("I did not catch that."), {}, std::nullopt, false};
    const RoastLevel roast = deps_.roast ? deps_.roast() : RoastLevels::fallback;
    const std::weak_ptr<const bool> alive = life_;
    if (deps_.devMock) {
        const StandingState standing = co_await deps_.standing();
        if (alive.expired()) co_return gone({});
        co_return AssistantReply{true, Persona::cannedReply(text, roast, standing), {},
                                 QStringLiteral("VETRA_ASSISTANT_MOCK"), true};
    }
    const auto lookup = [this](const QString& name) -> std::optional<QString> {
        const auto value = deps_.credential ? deps_.credential(name) : std::nullopt;
        if (!value || value->isEmpty()) return std::nullopt;
        return value;
    };
    const auto key = lookup(SecretKey::anthropicKey);
    if (!key) co_return failed(Persona::NoModelReason::noKey, QStringLiteral("no key"), {});
    const QString model = lookup(SecretKey::assistantModel).value_or(defaultModel);
    const auto workspace = lookup(SecretKey::anthropicWorkspace);

    const StandingState standing = co_await deps_.standing();
    if (alive.expired()) co_return gone({});
    const QString userName = deps_.userName ? deps_.userName() : QString();
    const LocalCal cal = deps_.calendar ? deps_.calendar() : LocalCal::current();
    const QString system = Persona::systemPrompt(roast, standing, userName, cal);

    history_.append(ChatMessage::user(text));
    trimInPlace();

    QMap<QString, QString> headers{{QStringLiteral("content-type"), QStringLiteral("application/json")},
                                   {QStringLiteral("x-api-key"), *key},
                                   {QStringLiteral("anthropic-version"), QStringLiteral("2023-06-01")}};
    if (workspace) headers.insert(QStringLiteral("anthropic-workspace-id"), *workspace);

    // Kept by this frame for the whole run, whatever the caller does with its own copy.
    const std::shared_ptr<AssistantTransport> transport = deps_.transport;
    int rollback = 1;
    int turn = 0;
    QList<AssistantStep> steps;
    for (;;) {
        JSONArray tools;
        for (const ToolDef& def : deps_.registry->defs()) tools.append(def.json());
        JSONArray messages;
        for (const ChatMessage& message : history_) messages.append(message.json());
        const JSONValue body = JSONValue::object({{"model", model},
                                                  {"max_tokens", maxTokensPerAnswer},
                                                  {"system", system},
                                                  {"tools", tools},
                                                  {"messages", messages}});
        const QByteArray bytes = JSONText::data(body).value_or(QByteArray());

        AssistantTransport::Answer answer;
        std::optional<QString> unreachable;
        try {
            answer = co_await transport->post(deps_.url, headers, bytes);
        } catch (...) {
            unreachable = describeError(std::current_exception());
        }
        if (alive.expired()) co_return gone(steps);
        if (unreachable) {
            rollBack(rollback);
            co_return failed(Persona::NoModelReason::network, QStringLiteral("network: ") + *unreachable, steps);
        }
        const QString bodyText = QString::fromUtf8(answer.body);
        const QString reason = QString::number(answer.status) + u' ' + jsPrefix(bodyText, 200);
        if (answer.status < 200 || answer.status > 299) {
            rollBack(rollback);
            if (answer.status == 401) co_return failed(Persona::NoModelReason::rejected, reason, steps);
            if (bodyText.contains(QStringLiteral("workspace")))
                co_return failed(Persona::NoModelReason::workspace, reason, steps);
            co_return failed(Persona::NoModelReason::refused, reason, steps);
        }

        // A success that carries no content array is no answer at all: saying "Done." for it
        // would report a failure as success.
        const std::optional<JSONValue> parsed = JSONText::parse(answer.body);
        const std::optional<JSONValue> content = parsed ? (*parsed)[QStringLiteral("content")] : std::nullopt;
        if (!content || content->kind() != JSONValue::Kind::Array) {
            rollBack(rollback);
            co_return failed(Persona::NoModelReason::empty, QStringLiteral("no content: ") + reason, steps);
        }
        ChatMessage::Blocks blocks;
        for (const JSONValue& item : content->items()) blocks.append(ContentBlock(item));
        const auto stop = (*parsed)[QStringLiteral("stop_reason")];
        const QString stopReason = stop ? stop->string().value_or(QString()) : QString();

        QList<ContentBlock::ToolUse> calls;
        QStringList said;
        for (const ContentBlock& block : blocks) {
            if (const auto* use = block.asToolUse()) calls.append(*use);
            if (const auto* words = block.asText()) said.append(words->text);
        }
        const QString speech = jsTrimmed(said.join(u' '));
        const bool toolTurn = !calls.isEmpty() && stopReason == QLatin1String("tool_use");
        if (!toolTurn && speech.isEmpty()) {
            rollBack(rollback);
            co_return failed(Persona::NoModelReason::empty, QStringLiteral("no words: ") + reason, steps);
        }
        history_.append(ChatMessage::blocks(ChatMessage::Role::assistant, blocks));
        trimInPlace();
        if (!toolTurn) co_return AssistantReply{true, speech, steps, std::nullopt, false};

        ChatMessage::Blocks results;
        for (const ContentBlock::ToolUse& call : calls) {
            if (onProgress) onProgress(AssistantProgress{call.name, call.input, deps_.registry->label(call.name)});
            const QString result = co_await deps_.registry->run(call.name, call.input);
            if (alive.expired()) co_return gone(steps);
            steps.append(AssistantStep{call.name, call.input, result});
            results.append(ContentBlock::toolResult(call.id, result));
        }
        history_.append(ChatMessage::blocks(ChatMessage::Role::user, results));
        trimInPlace();
        if (turn == maxSteps - 1)
            co_return AssistantReply{true,
                                     QStringLiteral("That took more steps than I expected, but I have done what I could."),
                                     steps, std::nullopt, false};
        rollback += 2;
        ++turn;
    }
}

} // namespace vetra
