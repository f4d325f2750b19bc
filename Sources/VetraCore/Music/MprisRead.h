#pragma once

#include "VetraCore/Music/NowPlayingRecord.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace vetra {

// What one MPRIS player said, as plain values: the bus reader turns D-Bus types into these
// (an object path becomes its text, a string array a QStringList, numbers stay numbers).
struct MprisState {
    QString busName;      // "org.mpris.MediaPlayer2.mpv"
    QString desktopEntry; // the root interface's DesktopEntry, may be empty
    QString identity;     // the root interface's Identity, may be empty
    QVariantMap metadata; // "xesam:title", "xesam:artist", "mpris:length", ...
    QString status;       // "Playing", "Paused" or "Stopped"
    double positionUs = 0; // the Position property, read at `at`
    double at = 0;         // uptime milliseconds when the position was read
    double rate = 1;
    bool canControl = true;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canSeek = false;

    bool operator==(const MprisState&) const = default;
};

// A transport command for an outside player.
struct MediaCommand {
    enum class Kind { seek, toggle, next, previous };
    Kind kind = Kind::toggle;
    double position = 0; // seconds, for seek

    static MediaCommand seek(double seconds) { return {Kind::seek, seconds}; }
    static MediaCommand toggle() { return {Kind::toggle, 0}; }
    static MediaCommand next() { return {Kind::next, 0}; }
    static MediaCommand previous() { return {Kind::previous, 0}; }
    bool operator==(const MediaCommand&) const = default;
};

// One method call on a player's org.mpris.MediaPlayer2.Player interface.
struct MprisCall {
    QString method;    // "PlayPause", "Play", "Pause", "Next", "Previous", "SetPosition", "Seek"
    QString trackPath; // SetPosition's track object path
    qint64 micros = 0; // SetPosition's position or Seek's offset
    bool operator==(const MprisCall&) const = default;
};

namespace NowPlayingParse {
// A number from any numeric value, or from text (trimmed of spaces and tabs, "," read as
// "."); nothing for anything else.
std::optional<double> number(const QVariant& value);
// The commands a player takes, from its Can* properties; a player that cannot be controlled
// takes none.
MediaControls controls(const MprisState& state);
// The record of a player that plays or is paused; nothing when it stopped or names no title.
// The title falls back to the file name of "xesam:url"; the track id is "mpris:trackid",
// else the title, "|" and the artist.
std::optional<NowPlaying> mpris(const MprisState& state);
} // namespace NowPlayingParse

namespace MprisCommands {
// The call that carries out `command` on the player of `record`, or nothing when the player
// does not take it. A seek goes to a position within the track (MPRIS players ignore one past
// its end): SetPosition on the track's object path, or a relative Seek from where the clock
// stands at `now` when the track has none.
std::optional<MprisCall> call(const MediaCommand& command, const NowPlaying& record, double now);
} // namespace MprisCommands

} // namespace vetra
