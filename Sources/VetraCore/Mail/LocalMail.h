#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vetra {

// One message of the user's local mail index.
struct LocalMailMessage {
    QString id;       // the Message-ID, without angle brackets
    QString threadId;
    QString sender;   // the From header as stored
    QString subject;
    double received = 0; // ms since 1970
    bool unread = false;
    bool vip = false;    // carries the user's important tag
    QString file;        // the message file
    bool operator==(const LocalMailMessage&) const = default;
};

struct LocalMailInbox {
    int unread = 0;                 // unread inbox messages, all of them
    QList<LocalMailMessage> messages; // the recent ones, newest first
    bool operator==(const LocalMailInbox&) const = default;
};

// The pure half of the local mail card: senders, peeks and reply addresses.
namespace LocalMail {

inline const QString defaultVipTag = QStringLiteral("flagged");
inline const QString noIndexSentence = QStringLiteral("No local mail index");

struct Sender {
    QString name;
    QString address; // lower case
};
// "Name <Address>" → (Name, address); a bare address is both.
Sender split(const QString& sender);
// New unread mail worth a peek, oldest first: it carries the important tag, or its sender
// (lower-cased address) is one the user marked or has answered.
QList<LocalMailMessage> worthAPeek(const QList<LocalMailMessage>& messages, const QSet<QString>& seen,
                                   const QSet<QString>& vips, const QSet<QString>& replied);
// A mailto address answering the message: every field percent-encoded, so nothing in a mail's
// header can add a recipient or a header of its own. Empty when the sender has no address.
QString replyURL(const LocalMailMessage& message);
// A tag a user may name: letters, digits and "-_.:/", 1 to 64 of them; anything else is refused.
std::optional<QString> cleanTag(const QString& tag);

} // namespace LocalMail

} // namespace vetra
