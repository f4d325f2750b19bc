#pragma once

#include "VetraCore/Assistant/AssistantHosts.h"

#include "VetraCore/Music/MprisRead.h"
#include "VetraNative/Music/AppMusic.h"
#include "VetraNative/Music/MusicPeek.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class BarHooks;
class MediaPlayers;
class MusicService;

// The one truth about what plays outside the app and which player the notch and the
// control bar drive. It keeps one record per desktop player (from the MPRIS reader), picks
// the notch's and the tile's records, loads the tile record's artwork, weighs the outside
// record against the app's own player, and publishes to the control bar and the notch.
// Main thread only; there is no polling timer.
class NowPlayingService : public QObject {
    Q_OBJECT
public:
    struct Deps {
        MediaPlayers* players = nullptr;
        // The app's own player and what it announces it plays; none without one.
        AppMusic* app = nullptr;
        MusicNowPlaying* appPlaying = nullptr;
        std::function<double()> now;             // uptime milliseconds (the clocks' time base)
        std::function<MediaShow()> show;         // the user's media filter, read at every recompute
        // The artwork at a record's address (file or web), or a null image.
        std::function<QCoro::Task<QImage>(QString url)> artwork;
        // The small thumbnail of one of the app's own videos, or a null image.
        std::function<QCoro::Task<QImage>(QString videoId)> thumbnail;
        // The control bar told what plays; none: no bar is told. It outlives the service.
        BarHooks* bar = nullptr;
    };

    explicit NowPlayingService(Deps deps, QObject* parent = nullptr);
    ~NowPlayingService() override;
    void start();
    bool started() const { return started_; }
    const std::optional<NowPlaying>& current() const { return current_; }
    const std::optional<NowPlaying>& notch() const { return notch_; }
    const MediaShow& show() const { return show_; }
    const QImage& artwork() const { return artwork_; }
    std::optional<MusicLive::Source> live() const { return live_; }
    const QMap<QString, NowPlaying>& players() const { return players_; }
    AppMusic* app() const { return deps_.app; }
    // The control bar it tells what plays; none: no bar.
    BarHooks* bar() const { return deps_.bar; }

    void publish();
    std::optional<MusicCard> islandCard() const;
    void toggleLive();
    void nextLive();
    // Seeks the tile record's player; the clock moves at once, before the player confirms.
    void seek(double seconds);
    // Sends a command to a record's player (none: the tile record's).
    void send(const MediaCommand& command, const std::optional<NowPlaying>& to = std::nullopt);
    // Re-reads the filter and recomputes what the notch and the tile show.
    void changed();

signals:
    // After every publish: the records, the artwork or the live player may have changed.
    void updated();
    // What the notch's island shows of it: whether it plays, and the cover (null for none).
    void islandMusic(bool playing, const QImage& art);

private:
    void heard();
    QImage notchArt() const;
    QCoro::Task<void> loadArtwork(NowPlaying record);
    QCoro::Task<void> loadThumb(QString videoId, bool playing);

    Deps deps_;
    bool started_ = false;
    QMap<QString, NowPlaying> players_;
    std::optional<NowPlaying> current_, notch_;
    MediaShow show_;
    QImage artwork_;
    QString artworkFor_;
    std::optional<MusicLive::Source> live_;
    QString liveArtId_;
    QImage liveArt_;
};

// The assistant's music host: plays songs in the app's own player and pauses or resumes
// the outside player so the two never play at once.
class LiveMusicHost : public MusicHost {
public:
    LiveMusicHost(NowPlayingService& service, MusicService& music) : service_(service), music_(music) {}
    bool isPlaying() override;
    void resume() override;
    void pause() override;
    // The video a spoken request stands for, found on the video site.
    QCoro::Task<std::optional<QString>> resolve(QString query) override;
    // Pauses the outside player, plays the video in the app's own player and gives the title
    // to say.
    QString playVideo(QString id, QString query) override;

private:
    NowPlayingService& service_;
    MusicService& music_;
};

} // namespace vetra
