#pragma once

#include "VetraCore/Mail/MailModel.h"

namespace vetra::test {

// A plain message whose fields a test overrides as it needs.
inline MailMessage mailMessage(const QString& id, const QString& subject = QStringLiteral("Hello"),
                               const QString& body = QStringLiteral("Just saying hello."),
                               const QString& from = QStringLiteral("friend@example.com")) {
    MailMessage m;
    m.id = id;
    m.threadId = id;
    m.from = MailAddress{std::nullopt, from};
    m.to = {MailAddress{QStringLiteral("Me"), QStringLiteral("me@example.com")}};
    m.subject = subject;
    m.date = QStringLiteral("2026-09-18T05:00:00.000Z");
    m.snippet = body.left(40);
    m.body = body;
    m.labels = {QStringLiteral("INBOX")};
    m.threadSize = 1;
    return m;
}

} // namespace vetra::test
