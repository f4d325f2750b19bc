#include "VetraCore/Mail/LocalMail.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace vetra {

LocalMail::Sender LocalMail::split(const QString& sender) {
    const QString text = sender.trimmed();
    const qsizetype open = text.lastIndexOf(u'<');
    const qsizetype close = text.lastIndexOf(u'>');
    if (open >= 0 && close > open) {
        const QString address = text.mid(open + 1, close - open - 1).trimmed().toLower();
        QString name = text.left(open).trimmed();
        if (name.size() > 1 && name.startsWith(u'"') && name.endsWith(u'"')) name = name.mid(1, name.size() - 2);
        return {name.isEmpty() ? address : name, address};
    }
    return {text, text.toLower()};
}

QList<LocalMailMessage> LocalMail::worthAPeek(const QList<LocalMailMessage>& messages, const QSet<QString>& seen,
                                              const QSet<QString>& vips, const QSet<QString>& replied) {
    QList<LocalMailMessage> out;
    for (const LocalMailMessage& m : messages) {
        if (!m.unread || seen.contains(m.id)) continue;
        const QString address = split(m.sender).address;
        if (m.vip || vips.contains(address) || replied.contains(address)) out.append(m);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LocalMailMessage& a, const LocalMailMessage& b) { return a.received < b.received; });
    return out;
}

QString LocalMail::replyURL(const LocalMailMessage& message) {
    const QString address = split(message.sender).address;
    static const QRegularExpression plain(QStringLiteral("^[^\\s<>,;:\"()\\[\\]\\\\]+@[^\\s<>,;:\"()\\[\\]\\\\]+$"));
    if (!plain.match(address).hasMatch()) return QString();
    const auto enc = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QString subject = message.subject;
    if (!subject.startsWith(QStringLiteral("Re:"), Qt::CaseInsensitive)) subject = QStringLiteral("Re: ") + subject;
    QString url = QStringLiteral("mailto:") + enc(address) + QStringLiteral("?subject=") + enc(subject);
    if (!message.id.isEmpty()) url += QStringLiteral("&In-Reply-To=") + enc(u'<' + message.id + u'>');
    return url;
}

std::optional<QString> LocalMail::cleanTag(const QString& tag) {
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9._:/-]{1,64}$"));
    const QString trimmed = tag.trimmed();
    if (!ok.match(trimmed).hasMatch()) return std::nullopt;
    return trimmed;
}

} // namespace vetra
