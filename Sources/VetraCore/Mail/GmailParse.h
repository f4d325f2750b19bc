#pragma once

#include "VetraCore/Mail/MailErrors.h"
#include "VetraCore/Mail/MailModel.h"
#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vetra {

// A draft that cannot be written safely: a recipient or sender that is not one plain address.
class DraftRefused : public MailFailure {
public:
    using MailFailure::MailFailure;
};

// Between the Gmail REST interface and the mail model: a message in the "full" format to a
// mail message, a draft to the raw RFC 822 text the interface takes, and a Google error body
// to a short reason. Pure functions.
namespace GmailParse {

struct Body {
    QString text;
    bool hasAttachments = false;
};

// The fixed domain of the Message-IDs our drafts carry; it resolves nowhere.
inline const QString messageIdDomain = QStringLiteral("drafts.pindle.invalid");

// URL-safe base64 to bytes; nothing on any fault (white space included).
std::optional<QByteArray> decodeB64UrlBytes(const QString& s);
// URL-safe base64 to UTF-8 text; empty on any fault or on bytes that are not UTF-8.
QString decodeB64Url(const QString& s);
MailAddress parseAddress(const std::optional<QString>& raw);
QList<MailAddress> parseAddressList(const std::optional<QString>& raw);
// The readable body: the first text/plain part without a file name, else the first HTML part
// without one as plain text; each read in the character set its Content-Type names.
Body extractBody(const std::optional<JSONValue>& payload);
QString stripHtml(const QString& html);
// One message. `now` (ms since 1970) is its date when it carries no readable one.
MailMessage message(const JSONValue& json, int threadSize, double now);
QString googleReason(const QString& text);

// The draft as the "raw" field takes it: RFC 822 text, UTF-8, base64url without padding.
// Header values never hold CR, LF or NUL and are written as encoded words when not ASCII;
// every recipient and the sender must be one plain address (DraftRefused otherwise; an empty
// sender leaves the From line to Gmail). In-Reply-To and References carry the answered
// message's ids, so mail programs file the draft under it; ids that are not plain Message-IDs
// are left out. Line ends of the body become CR LF, whatever they were.
QString buildRawMessage(const DraftInput& input, const QString& from);
// The RFC 822 text before its base64url encoding.
QString rawMessageText(const DraftInput& input, const QString& from);

} // namespace GmailParse

} // namespace vetra
