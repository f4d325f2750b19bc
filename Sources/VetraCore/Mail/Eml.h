#pragma once

#include "VetraCore/Mail/MailModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// Reads one stored Internet message (an RFC 822 header block, then a body that may be a MIME
// multipart tree) into a mail message. Pure functions; nothing is thrown: malformed input
// degrades to fixed values.
namespace Eml {

struct Parsed {
    QMap<QString, QString> headers; // top level, names lower-cased, repeats joined with ", "
    QString body;                   // the chosen text, line ends "\n", trimmed
    QStringList partTypes;          // lower-cased MIME type of every part visited, in order
    bool operator==(const Parsed&) const = default;
};

// The sender of a message whose From cannot be read.
inline const QString unknownSender = QStringLiteral("unknown@sender.invalid");
// Multipart containers nested deeper than this are not opened.
inline constexpr int maxDepth = 16;

MailMessage message(const QString& text, const QString& id);
Parsed parseText(const QString& text);
QMap<QString, QString> parseHeaders(const QString& text);
// The text of one part; container types are walked, leaves decoded. `depth` counts the
// containers above the part.
QString readPart(const QMap<QString, QString>& headers, const QString& body, QStringList& partTypes,
                 int depth = 0);
// Undoes a Content-Transfer-Encoding and reads the bytes in the part's character set.
QString decode(const QString& body, const QString& encoding, const QString& charset = QString());
QStringList splitAddresses(const QString& text);
QList<MailAddress> parseAddressList(const std::optional<QString>& text);
QStringList parseReferences(const std::optional<QString>& text);
// RFC 2822 or ISO-8601 date text to ms since 1970; nothing when unreadable.
std::optional<double> parseDate(const QString& text);

} // namespace Eml

} // namespace vetra
