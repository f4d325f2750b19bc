#include "VetraCore/Music/MprisRead.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace vetra {

namespace NowPlayingParse {

std::optional<double> number(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return value.toDouble();
    case QMetaType::QString: {
        QString text = value.toString();
        qsizetype a = 0, b = text.size();
        while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
        while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
        text = text.mid(a, b - a).replace(u',', u'.');
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok) return std::nullopt;
        return d;
    }
    default:
        return std::nullopt;
    }
}

MediaControls controls(const MprisState& s) {
    QSet<int> ids;
    if (s.canControl) {
        if (s.canPlay) ids << 0;
        if (s.canPause) ids << 1;
        if (s.canPlay && s.canPause) ids << 2;
        if (s.canGoNext) ids << 4;
        if (s.canGoPrevious) ids << 5;
        if (s.canSeek) ids << 24;
    }
    return MediaControls{ids};
}

namespace {
QString textOf(const QVariantMap& m, const QString& key) {
    const QVariant v = m.value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    if (v.typeId() == QMetaType::QString) return v.toString();
    return {};
}
} // namespace

std::optional<NowPlaying> mpris(const MprisState& s) {
    if (s.status != QLatin1String("Playing") && s.status != QLatin1String("Paused")) return std::nullopt;
    const QVariantMap& m = s.metadata;
    QString title = textOf(m, QStringLiteral("xesam:title")).trimmed();
    if (title.isEmpty()) {
        const QUrl url(textOf(m, QStringLiteral("xesam:url")));
        if (url.isValid()) title = QFileInfo(url.path()).fileName();
    }
    if (title.isEmpty()) return std::nullopt;
    NowPlaying np;
    np.player = s.busName;
    np.title = title;
    np.artist = textOf(m, QStringLiteral("xesam:artist"));
    np.album = textOf(m, QStringLiteral("xesam:album"));
    const QString path = textOf(m, QStringLiteral("mpris:trackid"));
    const bool realPath = path.startsWith(u'/') && path != QLatin1String("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    np.trackId = realPath ? path : title + u'|' + np.artist;
    const QString art = textOf(m, QStringLiteral("mpris:artUrl"));
    if (!art.isEmpty()) np.artworkURL = art;
    const double length = number(m.value(QStringLiteral("mpris:length"))).value_or(0);
    np.clock.dur = std::isfinite(length) && length > 0 ? length / 1e6 : 0;
    np.clock.pos = std::isfinite(s.positionUs) && s.positionUs > 0 ? s.positionUs / 1e6 : 0;
    np.clock.at = s.at;
    np.clock.playing = s.status == QLatin1String("Playing") && s.rate != 0;
    np.source = MediaSources::resolve(s.desktopEntry, s.busName);
    np.controls = controls(s);
    return np;
}

} // namespace NowPlayingParse

namespace MprisCommands {

std::optional<MprisCall> call(const MediaCommand& command, const NowPlaying& record, double now) {
    const MediaControls& c = record.controls;
    const auto named = [](std::optional<int> id) -> std::optional<MprisCall> {
        if (!id) return std::nullopt;
        switch (*id) {
        case 0:
            return MprisCall{QStringLiteral("Play"), {}, 0};
        case 1:
            return MprisCall{QStringLiteral("Pause"), {}, 0};
        case 2:
            return MprisCall{QStringLiteral("PlayPause"), {}, 0};
        case 4:
            return MprisCall{QStringLiteral("Next"), {}, 0};
        case 5:
            return MprisCall{QStringLiteral("Previous"), {}, 0};
        default:
            return std::nullopt;
        }
    };
    switch (command.kind) {
    case MediaCommand::Kind::toggle:
        return named(c.toggle(record.playing()));
    case MediaCommand::Kind::next:
        return named(c.next());
    case MediaCommand::Kind::previous:
        return named(c.previous());
    case MediaCommand::Kind::seek: {
        if (!record.canSeek() || !std::isfinite(command.position)) return std::nullopt;
        const double target = std::clamp(command.position, 0.0, record.clock.dur);
        if (record.trackId.startsWith(u'/'))
            return MprisCall{QStringLiteral("SetPosition"), record.trackId, qint64(std::llround(target * 1e6))};
        const double here = record.clock.playing ? record.clock.pos + (now - record.clock.at) / 1000 : record.clock.pos;
        return MprisCall{QStringLiteral("Seek"), {}, qint64(std::llround((target - here) * 1e6))};
    }
    }
    return std::nullopt;
}

} // namespace MprisCommands

} // namespace vetra
