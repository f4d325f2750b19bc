#include "VetraCore/Mail/MailState.h"

#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Support/JSRegex.h"

namespace vetra {

MailProblem MailStateRule::problemOf(GmailFailureKind kind, const std::optional<QString>& detail) {
    return MailProblem{kind, detail ? *detail : sentence(kind), canConnect(kind)};
}

MailProblem MailStateRule::problemFrom(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const GmailError& e) {
        return problemOf(e.kind(), std::nullopt);
    } catch (...) {
    }
    return MailProblem{GmailFailureKind::unknown, jsPrefix(describeError(error), 200), false};
}

MailState MailStateRule::state(const MailStateInput& input) {
    const QString notConnected = QStringLiteral("Gmail not connected");
    if (input.demo)
        return MailState{MailSource::demo, MailConnection::demo, QStringLiteral("demo inbox, sample data"),
                         std::nullopt, true};
    if (!input.configured)
        return MailState{MailSource::none, MailConnection::needs_client, notConnected,
                         problemOf(GmailFailureKind::no_client, std::nullopt), false};
    if (input.connected) {
        const QString account =
            input.account && !input.account->isEmpty() ? *input.account : QStringLiteral("Gmail");
        return MailState{MailSource::gmail, input.problem ? MailConnection::error : MailConnection::connected,
                         account, input.problem, true};
    }
    return MailState{MailSource::none, MailConnection::not_connected, notConnected,
                     problemOf(GmailFailureKind::not_connected, std::nullopt), false};
}

} // namespace vetra
