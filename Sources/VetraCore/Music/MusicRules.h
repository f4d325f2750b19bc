#pragma once

#include "VetraCore/Music/PlayClock.h"
#include "VetraCore/Presence/PeekFit.h"
#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vetra {

// One song of the app's own recent-songs list, known by its video id.
struct Track {
    QString title;
    QString channel;
    QString query; // what it was asked for by
    QString videoId;

    const QString& id() const { return videoId; }
    bool operator==(const Track&) const = default;
};

// One song offered for play: a search hit or a related song.
struct Suggestion {
    QString videoId;
    QString title;
    QString channel;
    std::optional<double> seconds;

    const QString& id() const { return videoId; }
    bool operator==(const Suggestion&) const = default;
};

template <> struct JSONCodec<Track> {
    static JSONValue encode(const Track& t);
    static std::optional<Track> decode(const JSONValue& v);
};
template <> struct JSONCodec<Suggestion> {
    static JSONValue encode(const Suggestion& s);
    static std::optional<Suggestion> decode(const JSONValue& v);
};

// The poster look the user picks for the app's own songs.
enum class MusicLook { cover, vinyl };
QString rawText(MusicLook look);
// Exactly "cover" or "vinyl"; anything else is no look.
std::optional<MusicLook> parseMusicLook(const QString& text);

// What the app's own player promises, by whether a sound server answered: the permissions
// model's reading, which What is real's music row reads too (none: not read yet, taken as
// there).
namespace MusicWords {
// Under "Nothing playing" on the empty tile.
QString emptyLine(std::optional<bool> soundServer);
// Above the list while no song was played yet.
QString firstSong(std::optional<bool> soundServer);
// Where no sound server answered: why nothing is heard, and the one step that mends it.
QString silent();
} // namespace MusicWords

namespace Recents {
inline constexpr int max = 50;
struct Upserted {
    QList<Track> tracks;
    int index = 0;
};
// A song already listed keeps its entry and place; a new one goes to the front and the
// list is cut to max(cap, 1).
Upserted upsert(const QList<Track>& tracks, const Track& track, int cap);
// The entry at `index` takes the title the player reports, and its channel when one is given.
QList<Track> updatePlaying(const QList<Track>& tracks, int index, const QString& title,
                           const std::optional<QString>& channel);
} // namespace Recents

namespace Suggest {
inline constexpr double maxSongSeconds = 720;
// Lower-cased words of a title without bracketed parts and noise words, sorted.
QString songKey(const QString& title);
// Up to `n` candidates in order, leaving out the seed, songs already listed, songs longer
// than twelve minutes and second uploads of a song already taken.
QList<Suggestion> pick(const QList<Suggestion>& candidates, const QList<Track>& recents, const QString& seed, int n);
} // namespace Suggest

// The mount state of the app's own player page: built when first needed, let go `grace`
// milliseconds after the last need. Main thread only. Timers come from the hooks, so tests
// step them by hand; without hooks, main-thread single-shot timers.
class PlayerLife {
public:
    static constexpr double graceMs = 90000;
    using SetTimer = std::function<int(double ms, std::function<void()> action)>;
    using ClearTimer = std::function<void(int id)>;

    PlayerLife(double grace, std::function<void()> mount, std::function<void()> unmount, SetTimer setTimer = {},
               ClearTimer clearTimer = {});
    ~PlayerLife();
    PlayerLife(const PlayerLife&) = delete;
    PlayerLife& operator=(const PlayerLife&) = delete;

    void need();
    void rest();
    bool mounted() const { return mounted_; }
    bool resting() const { return timer_ != 0; }

private:
    double grace_;
    std::function<void()> mountFn_, unmountFn_;
    SetTimer setTimer_;
    ClearTimer clearTimer_;
    int timer_ = 0;
    bool mounted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The width a now-playing bar leaves for its title.
namespace NowPlayingFit {
inline constexpr double titleMin = 72;
inline constexpr double titleMax = 160;
double titleRoom(double bar, const QList<double>& others, double gap);
QString fitTitle(const QString& title, double room, const PeekFit::Measure& measure);
} // namespace NowPlayingFit

} // namespace vetra
