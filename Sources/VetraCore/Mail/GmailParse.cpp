#include "VetraCore/Mail/GmailParse.h"

#include "VetraCore/Mail/Eml.h"
#include "VetraCore/Mail/MailMime.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"

#include <QStringDecoder>
#include <QStringList>
#include <QUuid>

#include <cmath>
#include <functional>

namespace vetra {

namespace gmailparsedetail {

std::optional<QString> stringAt(const JSONValue& object, const char* key) {
    const auto member = object[QString::fromLatin1(key)];
    if (!member) return std::nullopt;
    return member->string();
}

// The "Content-Type" of a part from its own header list, when it has one.
QString partContentType(const JSONValue& part) {
    const auto headers = part[QStringLiteral("headers")];
    if (!headers) return QString();
    for (const JSONValue& h : headers->items()) {
        const auto name = stringAt(h, "name");
        if (name && name->compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0)
            return stringAt(h, "value").value_or(QString());
    }
    return QString();
}

struct Walk {
    std::optional<QString> text;
    // HTML parts in document order, encoded data and charset: read only when no plain part
    // gives a body, so the usual message never decodes its HTML at all.
    QList<std::pair<QString, QString>> html;
    bool hasAttachments = false;
};

void walkPart(const JSONValue& part, Walk& walk, int depth) {
    if (part.kind() != JSONValue::Kind::Object || depth > Eml::maxDepth) return;
    const QString filename = stringAt(part, "filename").value_or(QString());
    const auto body = part[QStringLiteral("body")];
    const bool bodyIsObject = body && body->kind() == JSONValue::Kind::Object;
    if (!filename.isEmpty() && bodyIsObject && stringAt(*body, "attachmentId")) walk.hasAttachments = true;
    if (filename.isEmpty() && bodyIsObject) {
        const QString data = stringAt(*body, "data").value_or(QString());
        const auto mime = stringAt(part, "mimeType");
        if (!data.isEmpty() && mime) {
            const QString charset = MailMime::charsetOf(partContentType(part));
            if (*mime == QLatin1String("text/plain") && !walk.text) {
                // A part that decodes to nothing leaves the slot open for a later one.
                if (const auto bytes = GmailParse::decodeB64UrlBytes(data)) {
                    QString decoded = MailMime::decodeBytes(*bytes, charset);
                    if (!decoded.isEmpty()) walk.text = std::move(decoded);
                }
            } else if (*mime == QLatin1String("text/html") && !walk.text) {
                walk.html.append(std::make_pair(data, charset));
            }
        }
    }
    if (const auto parts = part[QStringLiteral("parts")])
        for (const JSONValue& child : parts->items())
            walkPart(child, walk, depth + 1);
}

} // namespace gmailparsedetail

std::optional<QByteArray> GmailParse::decodeB64UrlBytes(const QString& s) {
    QByteArray bytes;
    bytes.reserve(s.size() + 3);
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u > 0x7F) return std::nullopt;
        bytes.append(u == u'-' ? '+' : u == u'_' ? '/' : char(u));
    }
    while (bytes.size() % 4 != 0)
        bytes.append('=');
    auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

QString GmailParse::decodeB64Url(const QString& s) {
    const auto bytes = decodeB64UrlBytes(s);
    if (!bytes) return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(*bytes);
    if (utf8.hasError()) return QString();
    return text;
}

MailAddress GmailParse::parseAddress(const std::optional<QString>& raw) {
    static const JSRe angledAddr(QStringLiteral("^\\s*(.*?)\\s*<([^>]+)>\\s*$"));
    if (!raw || raw->isEmpty()) return MailAddress{std::nullopt, QString()};
    if (const auto m = angledAddr.exec(*raw)) {
        QString name = m->groups[1].value_or(QString());
        if (name.startsWith(u'"')) name.remove(0, 1);
        if (name.endsWith(u'"')) name.chop(1);
        name = MailMime::decodeWords(jsTrimmed(name));
        return MailAddress{name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                           jsTrimmed(m->groups[2].value_or(QString())).toLower()};
    }
    return MailAddress{std::nullopt, jsTrimmed(*raw).toLower()};
}

QList<MailAddress> GmailParse::parseAddressList(const std::optional<QString>& raw) {
    QList<MailAddress> out;
    if (!raw || raw->isEmpty()) return out;
    // Commas inside quotes or angle brackets do not separate addresses ("Doe, Jane" <j@x>).
    for (const QString& piece : Eml::splitAddresses(*raw)) {
        MailAddress address = parseAddress(piece);
        if (!address.email.isEmpty()) out.append(std::move(address));
    }
    return out;
}

GmailParse::Body GmailParse::extractBody(const std::optional<JSONValue>& payload) {
    gmailparsedetail::Walk walk;
    if (payload) gmailparsedetail::walkPart(*payload, walk, 0);
    QString text;
    if (walk.text) {
        text = *walk.text;
    } else {
        // The first HTML part that decodes to something.
        for (const auto& [data, charset] : walk.html)
            if (const auto bytes = decodeB64UrlBytes(data); bytes && !bytes->isEmpty()) {
                text = stripHtml(MailMime::decodeBytes(*bytes, charset));
                break;
            }
    }
    return Body{jsTrimmed(text), walk.hasAttachments};
}

QString GmailParse::stripHtml(const QString& html) {
    static const JSRe style(QStringLiteral("<style[\\s\\S]*?</style>"), QStringLiteral("i"));
    static const JSRe script(QStringLiteral("<script[\\s\\S]*?</script>"), QStringLiteral("i"));
    static const JSRe br(QStringLiteral("<br\\s*/?>"), QStringLiteral("i"));
    static const JSRe paragraphEnd(QStringLiteral("</p>"), QStringLiteral("i"));
    static const JSRe tag(QStringLiteral("<[^>]+>"));
    static const JSRe blankRun(QStringLiteral("\\n{3,}"));
    QString s = style.replaceAll(html, QString());
    s = script.replaceAll(s, QString());
    s = br.replaceAll(s, QStringLiteral("\n"));
    s = paragraphEnd.replaceAll(s, QStringLiteral("\n\n"));
    s = tag.replaceAll(s, QString());
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s = blankRun.replaceAll(s, QStringLiteral("\n\n"));
    return jsTrimmed(s);
}

MailMessage GmailParse::message(const JSONValue& json, int threadSize, double now) {
    using gmailparsedetail::stringAt;
    QMap<QString, QString> headers;
    const auto payload = json[QStringLiteral("payload")];
    if (payload)
        if (const auto list = (*payload)[QStringLiteral("headers")])
            for (const JSONValue& h : list->items()) {
                const auto name = stringAt(h, "name");
                if (!name) continue;
                headers.insert(name->toLower(), stringAt(h, "value").value_or(QString()));
            }
    const Body body = extractBody(payload);

    std::optional<double> when;
    if (headers.contains(QStringLiteral("date")))
        when = Eml::parseDate(headers.value(QStringLiteral("date")));
    if (!when)
        if (const auto internal = stringAt(json, "internalDate")) {
            bool ok = false;
            const double ms = internal->toDouble(&ok);
            if (ok && JSDate::valid(ms)) when = ms;
        }

    MailMessage m;
    m.id = stringAt(json, "id").value_or(QString());
    m.threadId = stringAt(json, "threadId").value_or(QString());
    m.from = parseAddress(headers.contains(QStringLiteral("from"))
                              ? std::optional<QString>(headers.value(QStringLiteral("from")))
                              : std::nullopt);
    m.to = parseAddressList(headers.value(QStringLiteral("to")));
    m.cc = parseAddressList(headers.value(QStringLiteral("cc")));
    m.subject = headers.contains(QStringLiteral("subject"))
                    ? MailMime::decodeWords(headers.value(QStringLiteral("subject")))
                    : QStringLiteral("(no subject)");
    m.date = JSDate::iso(when.value_or(now));
    const auto snippet = stringAt(json, "snippet");
    m.snippet = jsTrimmed(snippet ? *snippet : jsPrefix(body.text, 180));
    m.body = body.text;
    if (const auto labels = json[QStringLiteral("labelIds")])
        for (const JSONValue& l : labels->items())
            if (const auto text = l.string()) m.labels.append(*text);
    m.unread = m.labels.contains(QStringLiteral("UNREAD"));
    m.hasAttachments = body.hasAttachments;
    m.threadSize = threadSize;
    m.headers = headers;
    return m;
}

QString GmailParse::googleReason(const QString& text) {
    const auto json = JSONValue::parse(text);
    if (!json) return jsPrefix(text, 80);
    if (json->kind() != JSONValue::Kind::Object) return QString();
    const auto error = (*json)[QStringLiteral("error")];
    if (error && error->string()) return *error->string();
    if (error && error->kind() == JSONValue::Kind::Object) {
        if (const auto errors = (*error)[QStringLiteral("errors")]; errors && !errors->items().isEmpty()) {
            const JSONValue& first = errors->items().first();
            if (first.kind() == JSONValue::Kind::Object)
                if (const auto reason = gmailparsedetail::stringAt(first, "reason")) return *reason;
        }
        if (const auto status = gmailparsedetail::stringAt(*error, "status")) return *status;
        if (const auto message = gmailparsedetail::stringAt(*error, "message")) return jsPrefix(*message, 80);
    }
    if (const auto description = gmailparsedetail::stringAt(*json, "error_description"))
        return jsPrefix(*description, 80);
    return QString();
}

QString GmailParse::rawMessageText(const DraftInput& input, const QString& from) {
    const auto shown = [](const QString& text) { return jsPrefix(MailMime::singleLine(text), 80); };
    QStringList lines;
    const QString sender = jsTrimmed(from);
    if (!sender.isEmpty()) {
        if (!MailMime::isAddrSpec(sender))
            throw DraftRefused(QStringLiteral("The sender \"") + shown(sender) +
                               QStringLiteral("\" is not one plain mail address, so no draft was saved."));
        lines.append(QStringLiteral("From: ") + sender);
    }
    QStringList recipients;
    for (const QString& to : input.to) {
        const QString address = jsTrimmed(to);
        if (!MailMime::isAddrSpec(address))
            throw DraftRefused(QStringLiteral("The recipient \"") + shown(address) +
                               QStringLiteral("\" is not one plain mail address, so no draft was saved."));
        recipients.append(address);
    }
    if (!recipients.isEmpty()) lines.append(QStringLiteral("To: ") + recipients.join(QStringLiteral(", ")));
    lines.append(QStringLiteral("Subject: ") + MailMime::headerValue(input.subject, 9));
    lines.append(QStringLiteral("Message-ID: <") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + u'@' + messageIdDomain +
                 u'>');

    const auto bare = [](const QString& id) {
        return jsTrimmed(id.startsWith(u'<') && id.endsWith(u'>') ? id.mid(1, id.size() - 2) : id);
    };
    if (input.inReplyTo && MailMime::isMessageIdBody(bare(*input.inReplyTo)))
        lines.append(QStringLiteral("In-Reply-To: <") + bare(*input.inReplyTo) + u'>');
    QStringList references;
    for (const QString& id : input.references)
        if (MailMime::isMessageIdBody(bare(id))) references.append(u'<' + bare(id) + u'>');
    // The root and the newest ids are what threading needs; a long chain keeps those.
    constexpr qsizetype keptReferences = 20;
    if (references.size() > keptReferences)
        references = QStringList{references.first()} + references.mid(references.size() - keptReferences + 1);
    if (!references.isEmpty())
        lines.append(QStringLiteral("References: ") + references.join(QStringLiteral("\r\n ")));

    lines.append(QStringLiteral("MIME-Version: 1.0"));
    lines.append(QStringLiteral("Content-Type: text/plain; charset=UTF-8"));
    lines.append(QStringLiteral("Content-Transfer-Encoding: 8bit"));

    QString body = input.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    body.remove(QChar(u'\0'));
    body.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + body + QStringLiteral("\r\n");
}

QString GmailParse::buildRawMessage(const DraftInput& input, const QString& from) {
    return QString::fromLatin1(rawMessageText(input, from)
                                   .toUtf8()
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace vetra
