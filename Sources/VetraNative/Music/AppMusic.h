#pragma once

#include "VetraCore/Music/MusicRules.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vetra {

// What the app's own player announces it plays: the song's title and whether it plays.
struct NowPlayingInfo {
    QString title;
    bool playing = false;
    bool operator==(const NowPlayingInfo&) const = default;
};

// The announcement board between the app's own player and the now-playing service: the
// player owns and sets it, the service hears its change. Passes a value on only when it
// differs. Main thread.
class MusicNowPlaying : public QObject {
    Q_OBJECT
public:
    const std::optional<NowPlayingInfo>& current() const { return current_; }
    void set(const std::optional<NowPlayingInfo>& info);

signals:
    void changed(const std::optional<NowPlayingInfo>& info);

private:
    std::optional<NowPlayingInfo> current_;
};

// What the now-playing service reads of the app's own player and asks of it.
class AppMusic {
public:
    virtual ~AppMusic() = default;
    virtual std::optional<Track> current() const = 0;
    virtual bool playing() const = 0;
    virtual PlayClock clock() const = 0;
    // The learned length of a video, when known.
    virtual std::optional<double> lengthOf(const QString& videoId) const = 0;
    // Uptime milliseconds of the last start, resume or pause; minus infinity before any.
    virtual double activeAt() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playNext() = 0;
};

} // namespace vetra
