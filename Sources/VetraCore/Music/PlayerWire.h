#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vetra {

// The embedded player's state as its page reports it: the player API's state number (-1
// when the message carried none), position and length in seconds, the video's title and
// author.
struct PlayerReport {
    int state = -1;
    double pos = 0;
    double dur = 0;
    QString title;
    QString author;
    bool operator==(const PlayerReport&) const = default;
};

// One thing the app's player tells the app. The page itself sends only the first five
// kinds; the player program adds `gone` (the page's renderer ended) and `frame` (the
// window that shows the video, while it is asked for).
struct PlayerEvent {
    enum class Kind { ready, state, error, duration, offline, gone, frame };
    Kind kind = Kind::ready;
    PlayerReport report;   // state
    int code = 0;          // error
    double seconds = 0;    // duration
    quint32 window = 0;    // frame
    bool operator==(const PlayerEvent&) const = default;
};

// One thing the app asks of its player.
struct PlayerCommand {
    enum class Kind { load, cue, play, pause, seek, volume, showVideo, hideVideo, quit };
    Kind kind = Kind::play;
    QString id;        // load, cue: a video id
    double number = 0; // load: start seconds; seek: seconds; volume: 0...100
    bool operator==(const PlayerCommand&) const = default;
};

// The two wires of the app's player: the page's messages to its program, and the lines
// between the program and the app (events out, commands in). Whatever arrives is outside
// input: only known types pass, numbers are finite, texts are cut, a video id must be one,
// and an event can only change the player's state.
namespace PlayerWire {
// Longest message or line read, in bytes; anything longer is dropped whole.
inline constexpr qsizetype maxMessage = 4096;
// Longest title or author kept, in characters.
inline constexpr qsizetype maxText = 300;

// A message the page posts (a JSON object with a text "type"): "ready", "state", "error",
// "dur" and "offline", nothing else.
std::optional<PlayerEvent> fromPage(const QString& json);
// A line of the player program: the page's kinds, "gone" and "frame".
std::optional<PlayerEvent> event(const QByteArray& line);
// The line that carries an event or a command, ending in a line feed.
QByteArray line(const PlayerEvent& event);
QByteArray line(const PlayerCommand& command);
// A command line; none for anything unknown or malformed (a load or cue of a text that is
// not a video id included).
std::optional<PlayerCommand> command(const QByteArray& line);
// The page call that carries out a command ("vetra.load(\"id\", 12.5)"); empty for the
// commands the program handles itself.
QString script(const PlayerCommand& command);

// Splits bytes as they arrive into lines; a line longer than maxMessage is dropped whole,
// up to its end.
class LineBuffer {
public:
    // The complete lines in what came so far, without their line feeds.
    QList<QByteArray> take(const QByteArray& bytes);

private:
    QByteArray pending_;
    bool skipping_ = false;
};
} // namespace PlayerWire

} // namespace vetra
