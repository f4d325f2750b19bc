#pragma once

#include "VetraCore/Music/MediaShow.h"
#include "VetraCore/Music/PlayClock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace vetra {

// A media app as the desktop names it: its desktop id ("org.gnome.Rhythmbox3", "firefox"),
// its display name when the app is one we know, and its kind.
struct MediaSource {
    enum class Kind { music, browser, podcast, audiobook, video, other };

    QString desktopId;
    std::optional<QString> name;
    Kind kind = Kind::other;

    MediaGroup group() const;
    // The symbol drawn as the source mark when the app's own icon cannot be had.
    QString symbol() const;
    bool operator==(const MediaSource&) const = default;
};

// The transport commands a player takes, as command ids: 0 play, 1 pause, 2 toggle,
// 4 next, 5 previous, 17 skip forward, 18 skip backward, 24 seek. Absent commands mean the
// player told nothing, and then every command counts as supported.
struct MediaControls {
    std::optional<QSet<int>> commands;

    static MediaControls all() { return {}; }
    bool canToggle() const;
    std::optional<int> next() const;
    std::optional<int> previous() const;
    bool canSeek() const;
    // The id a play or pause press sends: toggle when there is one, else pause while playing
    // or play while paused, when supported.
    std::optional<int> toggle(bool playing) const;
    bool operator==(const MediaControls&) const = default;

private:
    bool has(int id) const { return !commands || commands->contains(id); }
};

// One outside player's current track. `player` names the player on the session bus (its
// MPRIS name); positions and lengths are seconds, the clock's `at` uptime milliseconds.
struct NowPlaying {
    QString player;
    QString title; // never empty in a record the reader built
    QString artist;
    QString album;
    QString trackId; // tells a new track from the same one; falls back to the title
    std::optional<QString> artworkURL;
    PlayClock clock;
    std::optional<MediaSource> source;
    MediaControls controls;

    bool playing() const { return clock.playing; }
    bool canSeek() const { return controls.canSeek() && clock.dur > 0; }
    // The source's name, or "Now playing" for an app we do not know.
    QString sourceName() const;
    // Artist and album, leaving out the empty ones, joined by " · ".
    QString byline() const;
    MediaGroup group() const { return source ? source->group() : MediaGroup::musicApp; }
    bool operator==(const NowPlaying&) const = default;
};

// The small mark of where a record plays: the app's icon (by its desktop id) when the
// desktop has one, else the symbol; and the app's name.
struct SourceTag {
    std::optional<QString> desktopId;
    QString symbol;
    QString name;

    static SourceTag of(const NowPlaying& record);
    bool operator==(const SourceTag&) const = default;
};

// The media apps of a Linux desktop, keyed by desktop id (the MPRIS "DesktopEntry").
namespace MediaSources {
struct Known {
    QString name;
    MediaSource::Kind kind;
};
// The table of known apps; lookups match the id exactly (case matters).
const QList<std::pair<QString, Known>>& known();
std::optional<Known> lookup(const QString& desktopId);
// The app a player's bus name stands for: the part after "org.mpris.MediaPlayer2.", without
// the ".instance…" that browsers add for each of their processes.
QString owner(const QString& busName);
// The source of a player: its desktop entry when it names one, else the owner of its bus
// name; a desktop entry given as a file name loses its ".desktop". Unknown apps have no
// name and kind other.
MediaSource resolve(const QString& desktopEntry, const QString& busName);
} // namespace MediaSources

// Which player the notch and the control bar drive: the app's own or an outside one.
namespace MusicLive {
enum class Source { youtube, external };

// In order: the app's own player playing wins; without an outside record the app's player
// when it has a song; an outside record that plays; an outside record when the app has no
// song; both paused: the one active last (ties go to the app's own player).
std::optional<Source> source(bool youtubeLoaded, bool youtubePlaying, const std::optional<NowPlaying>& external,
                             double youtubeAt);
// The latest playing record, else the latest record; ties keep the first.
std::optional<NowPlaying> pick(const QList<NowPlaying>& records);
// The notch's record (over what `show` lets through) and the tile's record.
std::pair<std::optional<NowPlaying>, std::optional<NowPlaying>> pick(const QList<NowPlaying>& records,
                                                                     const MediaShow& show);
} // namespace MusicLive

} // namespace vetra
