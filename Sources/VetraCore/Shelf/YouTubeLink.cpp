#include "VetraCore/Shelf/YouTubeLink.h"

#include <cmath>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace vetra {

namespace {

std::optional<QString> youTubeQueryItem(const QUrl& url, const QString& name) {
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != name) continue;
        if (value.isEmpty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

bool youTubeHasSpace(const QString& text) {
    for (QChar c : text)
        if (c.isSpace()) return true;
    return false;
}

} // namespace

const QSet<QString>& YouTubeLink::hosts() {
    static const QSet<QString> set{QStringLiteral("youtube.com"), QStringLiteral("m.youtube.com"),
                                   QStringLiteral("music.youtube.com"), QStringLiteral("youtube-nocookie.com"),
                                   shortHost()};
    return set;
}

bool YouTubeLink::isVideoId(const QString& text) {
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return id.match(text).hasMatch();
}

std::optional<YouTubeLink> YouTubeLink::parse(const QString& raw) {
    QString text = raw.trimmed();
    if (text.isEmpty() || youTubeHasSpace(text)) return std::nullopt;
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) return std::nullopt;
    QString host = url.host().toLower();
    if (host.isEmpty()) return std::nullopt;
    if (host.startsWith(QStringLiteral("www."))) host = host.mid(4);
    if (!hosts().contains(host)) return std::nullopt;
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    QString candidate;
    if (host == shortHost()) {
        if (segments.isEmpty()) return std::nullopt;
        candidate = segments.first();
    } else {
        if (segments.isEmpty()) return std::nullopt;
        if (segments.first() == QStringLiteral("watch")) {
            auto v = youTubeQueryItem(url, QStringLiteral("v"));
            if (!v) return std::nullopt;
            candidate = *v;
        } else {
            if (segments.size() < 2) return std::nullopt;
            static const QStringList kinds{QStringLiteral("shorts"), QStringLiteral("embed"), QStringLiteral("live"),
                                           QStringLiteral("v")};
            if (!kinds.contains(segments.first())) return std::nullopt;
            candidate = segments.at(1);
        }
    }
    if (!isVideoId(candidate)) return std::nullopt;
    QString startText = youTubeQueryItem(url, QStringLiteral("t")).value_or(QString());
    if (startText.isEmpty()) startText = youTubeQueryItem(url, QStringLiteral("start")).value_or(QString());
    return YouTubeLink{candidate, seconds(startText)};
}

double YouTubeLink::seconds(const QString& text) {
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (ok) return (std::isnan(n) || n < 0) ? 0 : n;
    static const QRegularExpression form(QStringLiteral("^(?:(\\d+)h)?(?:(\\d+)m)?(?:(\\d+)s)?$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return 0;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

} // namespace vetra
