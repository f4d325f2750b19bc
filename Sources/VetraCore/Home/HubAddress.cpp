#include "VetraCore/Home/HubAddress.h"

#include <QStringList>
#include <QUrl>

namespace vetra::HubAddress {

namespace {

// 127.0.0.0/8 written as four decimal parts.
bool loopbackV4(const QString& host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4) return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || n < 0 || n > 255 || p.startsWith(u'+') || p.startsWith(u'-'))
            return false;
    }
    return parts[0].toInt() == 127;
}

// ::1 in any spelling, or an IPv4 loopback mapped into IPv6 (::ffff:127.0.0.1).
bool loopbackV6(const QString& host) {
    if (!host.contains(u':')) return false;
    QStringList groups;
    QString v4;
    QString text = host;
    if (const qsizetype last = text.lastIndexOf(u':'); text.indexOf(u'.', last) > last) {
        v4 = text.mid(last + 1);
        text = text.left(last + 1) + QStringLiteral("0:0");
        if (!loopbackV4(v4)) return false;
    }
    const qsizetype gap = text.indexOf(QLatin1String("::"));
    if (gap >= 0 && text.indexOf(QLatin1String("::"), gap + 1) >= 0) return false;
    const QStringList head = (gap < 0 ? text : text.left(gap)).split(u':', Qt::SkipEmptyParts);
    const QStringList tail = gap < 0 ? QStringList() : text.mid(gap + 2).split(u':', Qt::SkipEmptyParts);
    const qsizetype missing = 8 - head.size() - tail.size();
    if (missing < 0 || (gap < 0 && missing != 0)) return false;
    groups = head;
    for (qsizetype i = 0; i < missing; ++i)
        groups.append(QStringLiteral("0"));
    groups += tail;
    QList<uint> values;
    for (const QString& g : groups) {
        bool ok = false;
        const uint v = g.toUInt(&ok, 16);
        if (!ok || g.size() > 4) return false;
        values.append(v);
    }
    for (int i = 0; i < 5; ++i)
        if (values[i] != 0) return false;
    if (!v4.isEmpty()) return values[5] == 0xffff;
    return values[5] == 0 && values[6] == 0 && values[7] == 1;
}

} // namespace

QString normalized(const QString& base) {
    QString out = base.trimmed();
    while (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

QString socketAddress(const QString& base) {
    QString out = base;
    if (out.startsWith(QLatin1String("http"))) out.replace(0, 4, QStringLiteral("ws"));
    return out + QStringLiteral("/api/websocket");
}

bool isLoopbackHost(const QString& host) {
    QString h = host.trimmed().toLower();
    if (h.startsWith(u'[') && h.endsWith(u']')) h = h.mid(1, h.size() - 2);
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return true;
    return loopbackV4(h) || loopbackV6(h);
}

bool isPlain(const QString& base) {
    const QString scheme = QUrl(base.trimmed()).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("ws");
}

std::optional<QString> plainRefusal(const QString& base, bool confirmed) {
    if (!isPlain(base) || confirmed) return std::nullopt;
    if (isLoopbackHost(QUrl(base.trimmed()).host())) return std::nullopt;
    return plainSentence;
}

bool plainConfirmed(const std::optional<QString>& stored) {
    return stored && stored->trimmed() == plainConfirmedValue;
}

std::optional<QByteArray> parseFingerprint(const QString& text) {
    QByteArray hex;
    for (QChar c : text) {
        if (c == u':' || c.isSpace()) continue;
        const char16_t u = c.unicode();
        const bool digit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!digit) return std::nullopt;
        hex.append(char(u));
    }
    if (hex.size() != 64) return std::nullopt;
    return QByteArray::fromHex(hex);
}

QString fingerprintText(const QByteArray& sha256) {
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

} // namespace vetra::HubAddress
