#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vetra {

// The sentence of any error the mail feature meets, as it is shown or recorded: a Gmail
// error's description, a transport error's message, any other exception's text.
QString describeError(const std::exception_ptr& error);

// An error with a sentence of its own; the mail feature's errors derive from it.
class MailFailure : public std::exception {
public:
    explicit MailFailure(QString description);
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString description_;
    QByteArray what_;
};

// Ids that go into a mailbox's request paths and bodies: message, thread, label and draft ids
// are plain words of letters, digits, "-" and "_", at most 64 long. Anything else (an id such
// as "../drafts/x/send" from a stored dashboard or a confused server) is refused.
class MailIdError : public MailFailure {
public:
    MailIdError(const QString& what, const QString& id);
};

namespace MailIds {
bool valid(const QString& id);
// The id unchanged when valid; otherwise throws MailIdError naming `what` ("message", ...).
QString checked(const QString& what, const QString& id);
// The id as it may stand in a URL path: checked, then percent-encoded.
QString pathPart(const QString& what, const QString& id);
} // namespace MailIds

} // namespace vetra
