#include "VetraCore/Music/NowPlayingRecord.h"

#include <cmath>

namespace vetra {

MediaGroup MediaSource::group() const {
    switch (kind) {
    case Kind::browser:
        return MediaGroup::browser;
    case Kind::podcast:
    case Kind::audiobook:
    case Kind::video:
        return MediaGroup::video;
    case Kind::music:
    case Kind::other:
        return MediaGroup::musicApp;
    }
    return MediaGroup::musicApp;
}

QString MediaSource::symbol() const {
    switch (kind) {
    case Kind::browser:
        return QStringLiteral("globe");
    case Kind::podcast:
        return QStringLiteral("antenna.radiowaves.left.and.right");
    case Kind::audiobook:
        return QStringLiteral("book.fill");
    case Kind::video:
        return QStringLiteral("play.rectangle.fill");
    case Kind::music:
    case Kind::other:
        return QStringLiteral("music.note");
    }
    return QStringLiteral("music.note");
}

bool MediaControls::canToggle() const { return has(0) || has(1) || has(2); }

std::optional<int> MediaControls::next() const {
    if (has(4)) return 4;
    if (commands && commands->contains(17)) return 17;
    return std::nullopt;
}

std::optional<int> MediaControls::previous() const {
    if (has(5)) return 5;
    if (commands && commands->contains(18)) return 18;
    return std::nullopt;
}

bool MediaControls::canSeek() const { return has(24); }

std::optional<int> MediaControls::toggle(bool playing) const {
    if (has(2)) return 2;
    if (playing && has(1)) return 1;
    if (!playing && has(0)) return 0;
    return std::nullopt;
}

QString NowPlaying::sourceName() const {
    if (source && source->name) return *source->name;
    return QStringLiteral("Now playing");
}

QString NowPlaying::byline() const {
    QStringList parts;
    if (!artist.isEmpty()) parts << artist;
    if (!album.isEmpty()) parts << album;
    return parts.join(QStringLiteral(" \u00B7 "));
}

SourceTag SourceTag::of(const NowPlaying& record) {
    if (!record.source) return {std::nullopt, QStringLiteral("hifispeaker.fill"), record.sourceName()};
    return {record.source->desktopId, record.source->symbol(), record.sourceName()};
}

bool MediaShow::shows(const NowPlaying& record) const { return shows(record.group()); }

namespace MediaSources {

const QList<std::pair<QString, Known>>& known() {
    using K = MediaSource::Kind;
    static const QList<std::pair<QString, Known>> table{
        {QStringLiteral("spotify"), {QStringLiteral("Spotify"), K::music}},
        {QStringLiteral("com.spotify.Client"), {QStringLiteral("Spotify"), K::music}},
        {QStringLiteral("rhythmbox"), {QStringLiteral("Rhythmbox"), K::music}},
        {QStringLiteral("org.gnome.Rhythmbox3"), {QStringLiteral("Rhythmbox"), K::music}},
        {QStringLiteral("org.gnome.Music"), {QStringLiteral("Music"), K::music}},
        {QStringLiteral("org.kde.elisa"), {QStringLiteral("Elisa"), K::music}},
        {QStringLiteral("audacious"), {QStringLiteral("Audacious"), K::music}},
        {QStringLiteral("org.clementine_player.Clementine"), {QStringLiteral("Clementine"), K::music}},
        {QStringLiteral("org.strawberrymusicplayer.strawberry"), {QStringLiteral("Strawberry"), K::music}},
        {QStringLiteral("org.gnome.Lollypop"), {QStringLiteral("Lollypop"), K::music}},
        {QStringLiteral("org.kde.amarok"), {QStringLiteral("Amarok"), K::music}},
        {QStringLiteral("deadbeef"), {QStringLiteral("DeaDBeeF"), K::music}},
        {QStringLiteral("io.github.quodlibet.QuodLibet"), {QStringLiteral("Quod Libet"), K::music}},
        {QStringLiteral("tidal-hifi"), {QStringLiteral("TIDAL"), K::music}},
        {QStringLiteral("com.github.th_ch.youtube_music"), {QStringLiteral("YouTube Music"), K::music}},
        {QStringLiteral("de.haeckerfelix.Shortwave"), {QStringLiteral("Shortwave"), K::music}},
        {QStringLiteral("org.gnome.Podcasts"), {QStringLiteral("Podcasts"), K::podcast}},
        {QStringLiteral("org.gpodder.gpodder"), {QStringLiteral("gPodder"), K::podcast}},
        {QStringLiteral("com.github.geigi.cozy"), {QStringLiteral("Cozy"), K::audiobook}},
        {QStringLiteral("vlc"), {QStringLiteral("VLC"), K::video}},
        {QStringLiteral("org.videolan.VLC"), {QStringLiteral("VLC"), K::video}},
        {QStringLiteral("mpv"), {QStringLiteral("mpv"), K::video}},
        {QStringLiteral("io.mpv.Mpv"), {QStringLiteral("mpv"), K::video}},
        {QStringLiteral("org.gnome.Totem"), {QStringLiteral("Videos"), K::video}},
        {QStringLiteral("io.github.celluloid_player.Celluloid"), {QStringLiteral("Celluloid"), K::video}},
        {QStringLiteral("smplayer"), {QStringLiteral("SMPlayer"), K::video}},
        {QStringLiteral("org.kde.haruna"), {QStringLiteral("Haruna"), K::video}},
        {QStringLiteral("kodi"), {QStringLiteral("Kodi"), K::video}},
        {QStringLiteral("firefox"), {QStringLiteral("Firefox"), K::browser}},
        {QStringLiteral("firefox-esr"), {QStringLiteral("Firefox"), K::browser}},
        {QStringLiteral("org.mozilla.firefox"), {QStringLiteral("Firefox"), K::browser}},
        {QStringLiteral("chromium"), {QStringLiteral("Chromium"), K::browser}},
        {QStringLiteral("org.chromium.Chromium"), {QStringLiteral("Chromium"), K::browser}},
        {QStringLiteral("google-chrome"), {QStringLiteral("Chrome"), K::browser}},
        {QStringLiteral("com.google.Chrome"), {QStringLiteral("Chrome"), K::browser}},
        {QStringLiteral("brave-browser"), {QStringLiteral("Brave"), K::browser}},
        {QStringLiteral("com.brave.Browser"), {QStringLiteral("Brave"), K::browser}},
        {QStringLiteral("microsoft-edge"), {QStringLiteral("Edge"), K::browser}},
        {QStringLiteral("vivaldi-stable"), {QStringLiteral("Vivaldi"), K::browser}},
        {QStringLiteral("opera"), {QStringLiteral("Opera"), K::browser}},
        {QStringLiteral("org.gnome.Epiphany"), {QStringLiteral("Web"), K::browser}},
        {QStringLiteral("app.zen_browser.zen"), {QStringLiteral("Zen"), K::browser}},
        {QStringLiteral("librewolf"), {QStringLiteral("LibreWolf"), K::browser}},
    };
    return table;
}

std::optional<Known> lookup(const QString& desktopId) {
    for (const auto& [id, app] : known())
        if (id == desktopId) return app;
    return std::nullopt;
}

QString owner(const QString& busName) {
    static const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");
    QString name = busName.startsWith(prefix) ? busName.mid(prefix.size()) : busName;
    const qsizetype at = name.indexOf(QStringLiteral(".instance"), 0, Qt::CaseInsensitive);
    if (at >= 0) name.truncate(at);
    return name;
}

MediaSource resolve(const QString& desktopEntry, const QString& busName) {
    QString id = desktopEntry.trimmed();
    if (id.endsWith(QStringLiteral(".desktop"))) id.chop(8);
    if (id.isEmpty()) id = owner(busName);
    if (const auto app = lookup(id)) return MediaSource{id, app->name, app->kind};
    return MediaSource{id, std::nullopt, MediaSource::Kind::other};
}

} // namespace MediaSources

namespace MusicLive {

std::optional<Source> source(bool youtubeLoaded, bool youtubePlaying, const std::optional<NowPlaying>& external,
                             double youtubeAt) {
    if (youtubePlaying) return Source::youtube;
    if (!external) return youtubeLoaded ? std::optional(Source::youtube) : std::nullopt;
    if (external->playing()) return Source::external;
    if (!youtubeLoaded) return Source::external;
    // A time that is not a number compares false, so it gives the outside player.
    return youtubeAt >= external->clock.at ? Source::youtube : Source::external;
}

std::optional<NowPlaying> pick(const QList<NowPlaying>& records) {
    const NowPlaying* best = nullptr;
    bool anyPlaying = false;
    for (const NowPlaying& r : records) anyPlaying = anyPlaying || r.playing();
    for (const NowPlaying& r : records) {
        if (anyPlaying && !r.playing()) continue;
        if (!best || r.clock.at > best->clock.at) best = &r;
    }
    if (!best) return std::nullopt;
    return *best;
}

std::pair<std::optional<NowPlaying>, std::optional<NowPlaying>> pick(const QList<NowPlaying>& records,
                                                                     const MediaShow& show) {
    QList<NowPlaying> shown;
    for (const NowPlaying& r : records)
        if (show.shows(r)) shown << r;
    auto notch = pick(shown);
    auto tile = show.tileShowsHidden ? pick(records) : notch;
    return {std::move(notch), std::move(tile)};
}

} // namespace MusicLive

} // namespace vetra
