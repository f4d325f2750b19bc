#include "VetraCore/Mail/Eml.h"

#include "VetraCore/Mail/MailMime.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"

#include <algorithm>
#include <array>

namespace vetra {

namespace emldetail {

struct Patterns {
    JSRe headerLine{QStringLiteral("^([A-Za-z0-9-]+)\\s*:\\s?([\\s\\S]*)$")};
    JSRe cont{QStringLiteral("^[ \\t]")};
    JSRe boundaryRE{QStringLiteral("boundary\\s*=\\s*\"?([^\";\\s]+)\"?"), QStringLiteral("i")};
    JSRe multipart{QStringLiteral("^multipart/"), QStringLiteral("i")};
    JSRe angledRE{QStringLiteral("<([^>]+)>")};
    JSRe rfc2822{
        QStringLiteral("^\\s*(?:[A-Za-z]{3},?\\s*)?(\\d{1,2})\\s+([A-Za-z]{3})[a-z]*\\s+(\\d{2,4})\\s+"
                       "(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([+-]\\d{4}|GMT|UTC|UT|Z)?")};
    JSRe closingTail{QStringLiteral("\\n--\\s*$")};
    JSRe ws{QStringLiteral("\\s+")};
    JSRe referenceGap{QStringLiteral("[\\s,]+")};
};

const Patterns& emlPatterns() {
    static const Patterns p;
    return p;
}

bool asciiDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Quoted-printable text to the bytes it stands for: escapes are octets, plain ASCII is itself,
// and any other character (a file that was already decoded) keeps its UTF-8 bytes.
QByteArray quotedPrintableBytes(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'=' && i + 2 < text.size()) {
            const int high = hexValue(text.at(i + 1)), low = hexValue(text.at(i + 2));
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        if (c.unicode() < 0x80)
            out.append(char(c.unicode()));
        else
            out.append(QString(c).toUtf8());
    }
    return out;
}

QString stripBrackets(QString text) {
    if (text.startsWith(u'<')) text.remove(0, 1);
    if (text.endsWith(u'>')) text.chop(1);
    return text;
}

} // namespace emldetail

QMap<QString, QString> Eml::parseHeaders(const QString& text) {
    const auto& p = emldetail::emlPatterns();
    QMap<QString, QString> headers;
    QString name, value;
    const auto commit = [&] {
        if (name.isEmpty()) return;
        const QString key = name.toLower();
        const QString v = jsTrimmed(value);
        if (headers.contains(key))
            headers[key] = headers.value(key) + QStringLiteral(", ") + v;
        else
            headers.insert(key, v);
        name.clear();
        value.clear();
    };
    for (const QString& line : text.split(u'\n')) {
        if (p.cont.test(line) && !name.isEmpty()) {
            value += u' ' + jsTrimmed(line);
        } else if (const auto m = p.headerLine.exec(line)) {
            commit();
            name = m->groups[1].value_or(QString());
            value = m->groups[2].value_or(QString());
        }
    }
    commit();
    return headers;
}

QString Eml::decode(const QString& body, const QString& encoding, const QString& charset) {
    const QString kind = jsTrimmed(encoding).toLower();
    if (kind == QLatin1String("quoted-printable")) {
        QString joined = body;
        joined.replace(QStringLiteral("=\n"), QString());
        return MailMime::decodeBytes(emldetail::quotedPrintableBytes(joined), charset);
    }
    if (kind == QLatin1String("base64")) {
        QByteArray compact;
        compact.reserve(body.size());
        for (QChar c : body)
            if (!c.isSpace()) {
                if (c.unicode() > 0x7F) return QString();
                compact.append(char(c.unicode()));
            }
        while (compact.size() % 4 != 0)
            compact.append('=');
        const auto bytes = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) return QString();
        return MailMime::decodeBytes(*bytes, charset);
    }
    return body;
}

QString Eml::readPart(const QMap<QString, QString>& headers, const QString& body, QStringList& partTypes,
                      int depth) {
    const auto& p = emldetail::emlPatterns();
    const QString contentType = headers.value(QStringLiteral("content-type"), QStringLiteral("text/plain"));
    partTypes.append(jsTrimmed(contentType.section(u';', 0, 0)).toLower());
    if (!p.multipart.test(contentType))
        return decode(body,
                      headers.value(QStringLiteral("content-transfer-encoding"), QStringLiteral("8bit")),
                      MailMime::charsetOf(contentType));

    const auto boundaryMatch = p.boundaryRE.exec(contentType);
    if (!boundaryMatch || !(*boundaryMatch)[1]) return body;
    if (depth >= maxDepth) return QString();
    const QStringList pieces = body.split(QStringLiteral("--") + *(*boundaryMatch)[1]);
    if (pieces.size() < 2) return QString();

    std::optional<QString> plain, other;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QString piece = pieces.at(i);
        // "--" right after the delimiter closes the multipart: what follows is epilogue.
        if (piece.startsWith(QStringLiteral("--"))) break;
        if (jsTrimmed(piece).isEmpty()) continue;
        if (piece.startsWith(u'\n')) piece.remove(0, 1);
        piece = p.closingTail.replaceAll(piece, QString());
        piece.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const qsizetype blank = piece.indexOf(QStringLiteral("\n\n"));
        const QString headText = blank >= 0 ? piece.left(blank) : piece;
        const QString bodyText = blank >= 0 ? piece.mid(blank + 2) : QString();
        const QMap<QString, QString> partHeaders = parseHeaders(headText);
        const QString text = readPart(partHeaders, bodyText, partTypes, depth + 1);
        const QString type =
            partHeaders.value(QStringLiteral("content-type"), QStringLiteral("text/plain")).toLower();
        if (type.contains(QStringLiteral("text/plain")) && !plain)
            plain = text;
        else if (!other)
            other = text;
    }
    if (plain) return *plain;
    if (other) return *other;
    return QString();
}

Eml::Parsed Eml::parseText(const QString& text) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const qsizetype blank = normalised.indexOf(QStringLiteral("\n\n"));
    const QString headText = blank >= 0 ? normalised.left(blank) : normalised;
    const QString bodyText = blank >= 0 ? normalised.mid(blank + 2) : QString();
    Parsed out;
    out.headers = parseHeaders(headText);
    QString body = readPart(out.headers, bodyText, out.partTypes);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.body = jsTrimmed(body);
    return out;
}

QStringList Eml::splitAddresses(const QString& text) {
    QStringList pieces;
    QString current;
    bool quoted = false, angled = false;
    for (QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'<') {
            angled = true;
        } else if (c == u'>') {
            angled = false;
        } else if (c == u',' && !quoted && !angled) {
            pieces.append(current);
            current.clear();
            quoted = angled = false;
            continue;
        }
        current.append(c);
    }
    if (!jsTrimmed(current).isEmpty()) pieces.append(current);
    return pieces;
}

QList<MailAddress> Eml::parseAddressList(const std::optional<QString>& text) {
    QList<MailAddress> out;
    if (!text || text->isEmpty()) return out;
    const auto& p = emldetail::emlPatterns();
    for (const QString& piece : splitAddresses(*text)) {
        const auto m = p.angledRE.exec(piece);
        const QString address = m ? m->groups[1].value_or(QString()) : piece;
        const QString email = jsTrimmed(address).toLower();
        if (!email.contains(u'@')) continue;
        std::optional<QString> name;
        if (m) {
            QString n = jsTrimmed(piece.left(m->location));
            if (n.startsWith(u'"')) n.remove(0, 1);
            if (n.endsWith(u'"')) n.chop(1);
            n = MailMime::decodeWords(n);
            if (!n.isEmpty()) name = n;
        }
        out.append(MailAddress{name, email});
    }
    return out;
}

QStringList Eml::parseReferences(const std::optional<QString>& text) {
    QStringList out;
    if (!text) return out;
    for (const QString& piece : emldetail::emlPatterns().referenceGap.split(*text)) {
        const QString id = jsTrimmed(emldetail::stripBrackets(piece));
        if (!id.isEmpty()) out.append(id);
    }
    return out;
}

std::optional<double> Eml::parseDate(const QString& text) {
    if (auto iso = Clock::parseISO(jsTrimmed(text))) return iso;
    const auto m = emldetail::emlPatterns().rfc2822.exec(text);
    if (!m) return std::nullopt;
    static const std::array<QString, 12> months = {
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const QString monthName = m->groups[2].value_or(QString()).toLower();
    qint64 month = 0;
    for (std::size_t i = 0; i < months.size(); ++i)
        if (months[i] == monthName) month = qint64(i) + 1;
    if (month == 0) return std::nullopt;

    const QString dayText = m->groups[1].value_or(QString()), yearText = m->groups[3].value_or(QString()),
                  hourText = m->groups[4].value_or(QString()), minuteText = m->groups[5].value_or(QString());
    const QString secondText = m->groups[6].value_or(QStringLiteral("0"));
    for (const QString* field : {&dayText, &yearText, &hourText, &minuteText, &secondText})
        if (!emldetail::asciiDigits(*field)) return std::nullopt;
    qint64 year = yearText.toLongLong();
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;

    qint64 offset = 0;
    const QString zone = m->groups[7].value_or(QString());
    if (zone.startsWith(u'+') || zone.startsWith(u'-')) {
        const QString digits = zone.mid(1);
        if (!emldetail::asciiDigits(digits)) return std::nullopt;
        const qint64 hhmm = digits.toLongLong();
        offset = (hhmm / 100) * 60 + hhmm % 100;
        if (zone.startsWith(u'-')) offset = -offset;
    }
    const qint64 days = Clock::daysFromCivil(year, month, dayText.toLongLong());
    const qint64 seconds = days * 86400 + hourText.toLongLong() * 3600 + minuteText.toLongLong() * 60 +
                           secondText.toLongLong() - offset * 60;
    return double(seconds) * 1000.0;
}

MailMessage Eml::message(const QString& text, const QString& id) {
    const Parsed parsed = parseText(text);
    const QMap<QString, QString>& h = parsed.headers;
    const auto header = [&](const char* name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        if (!h.contains(key)) return std::nullopt;
        return h.value(key);
    };

    MailMessage m;
    m.id = id;
    const QString messageId = emldetail::stripBrackets(header("message-id").value_or(id));
    const QStringList references = parseReferences(header("references"));
    m.threadId = references.isEmpty() ? messageId : references.first();
    const QList<MailAddress> from = parseAddressList(header("from"));
    m.from = from.isEmpty() ? MailAddress{std::nullopt, unknownSender} : from.first();
    m.to = parseAddressList(header("to"));
    m.cc = parseAddressList(header("cc"));
    const auto subject = header("subject");
    m.subject = subject ? MailMime::decodeWords(*subject) : QStringLiteral("(no subject)");
    const auto date = header("date");
    m.date = JSDate::iso(date ? parseDate(*date).value_or(0) : 0);
    m.snippet = jsPrefix(emldetail::emlPatterns().ws.replaceAll(parsed.body, QStringLiteral(" ")), 180);
    m.body = parsed.body;
    m.labels = {QStringLiteral("INBOX"), QStringLiteral("UNREAD")};
    m.unread = true;
    m.hasAttachments = std::any_of(parsed.partTypes.cbegin(), parsed.partTypes.cend(), [](const QString& t) {
        return t.startsWith(QStringLiteral("application/"));
    });
    m.threadSize = int(references.size()) + 1;
    m.headers = h;
    if (parsed.partTypes.contains(QStringLiteral("text/calendar")))
        m.headers.insert(QStringLiteral("x-vetra-kind"), QStringLiteral("calendar-invite"));
    return m;
}

} // namespace vetra
