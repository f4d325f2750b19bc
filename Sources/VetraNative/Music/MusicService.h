#pragma once

#include "VetraCore/Music/MusicRules.h"
#include "VetraCore/Music/YouTube.h"
#include "VetraNative/Music/AppMusic.h"
#include "VetraNative/Music/PlayerPage.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class VetraStore;

// The app's own music player: songs found on the video site play in the hidden player page.
// It keeps the recent-songs queue and the place in it, the page's status, the play clock,
// learned lengths, the volume, the search and its results, the up-next songs and the tile's
// look, and keeps the page alive only while it is needed (and 90 s after). Its five store
// keys are "musicQueue", "musicSeconds", "musicVolume", "musicLook" and "musicVideo". Main
// thread only.
class MusicService : public QObject, public AppMusic {
    Q_OBJECT
public:
    enum class Yt { idle, loading, ready, offline };
    enum class Related { idle, loading, ready, failed };
    enum class Search { idle, loading, ready };

    struct Deps {
        VetraStore* store = nullptr;
        HTTPClient* http = nullptr;
        YouTubeHosts hosts;
        std::unique_ptr<PlayerPage> page;   // none: the app's songs cannot play
        std::function<double()> now;        // uptime milliseconds
        std::function<bool()> panelOpen;    // suggestions are fetched only while it is open
        std::function<void(const QString&)> toast;
        PlayerLife::SetTimer setTimer;      // the page's grace; default main-thread timers
        PlayerLife::ClearTimer clearTimer;
        double readyTimeoutMs = 12000;
        double debounceMs = 350;
    };

    explicit MusicService(Deps deps, QObject* parent = nullptr);
    ~MusicService() override;
    // What this player announces it plays, for the now-playing service.
    MusicNowPlaying& announced() { return announced_; }

    // --- state ---
    const QList<Track>& tracks() const { return tracks_; }
    int index() const { return index_; }
    std::optional<Track> current() const override;
    bool playing() const override { return playing_; }
    PlayClock clock() const override { return clock_; }
    std::optional<double> lengthOf(const QString& id) const override;
    double activeAt() const override { return activeAt_; }
    int volume() const { return volume_; }
    Yt yt() const { return yt_; }
    Related related() const { return related_; }
    const QList<Suggestion>& suggestions() const { return suggestions_; }
    bool video() const { return video_; }
    MusicLook look() const { return look_; }
    const QString& query() const { return query_; }
    Search search() const { return search_; }
    const QList<Suggestion>& results() const { return results_; }
    int highlight() const { return highlight_; }
    PlayerLife& life() { return *life_; }
    YouTube& youtube() { return *youtube_; }
    PlayerPage* page() const { return page_.get(); }

    // --- playback ---
    void play() override;
    void pause() override;
    void playNext() override;
    void playPrev();
    void playIndex(int i, double start);
    void seek(double seconds);
    void playSuggestion(const Suggestion& s);
    void playLink(const QString& id, const QString& title, double start);
    QString playVideo(const QString& id, const QString& query);

    // --- settings ---
    void setVolume(int volume);
    void setVideo(bool on);
    void setLook(MusicLook look);

    // --- suggestions and search ---
    void ensureSuggestions();
    void setQuery(const QString& text);
    void submitSearch();
    void moveHighlight(int step);
    void endSearch(bool keepQuery);

    // --- the page ---
    void setYt(Yt status);
    void mountPlayer();
    // "Try again": a fresh page.
    void retry();

    // --- the video ---
    // A view that shows the video asks for it; the last to ask holds it until it gives it
    // back. The player program then lends the window that shows the video.
    void lendVideo(const QObject* holder);
    void returnVideo(const QObject* holder);
    const QObject* videoHolder() const { return videoHolder_; }
    // The lent window (an X11 window id); 0 while none is lent.
    quint32 videoWindow() const { return videoWindow_; }

signals:
    void changed();

private:
    void unmountPlayer();
    void loadSong(const QString& id, double start);
    void refreshSuggestions();
    void learnLength(double seconds, const std::optional<QString>& id);
    // Forgets the lengths of songs neither queued nor listed.
    void keepLengths();
    void announce();
    void writeQueue();
    void addAndPlay(const Track& track, double start);
    void onReady();
    void onState(const PlayerPage::Report& report);
    void onError(int code);
    void onGone();
    double projected() const;
    QCoro::Task<void> runSearch(QString q, quint64 ticket);
    QCoro::Task<void> askRelated(QString id);
    QCoro::Task<void> lookUpLength(Track song);

    Deps deps_;
    MusicNowPlaying announced_;
    std::unique_ptr<PlayerPage> page_;
    std::unique_ptr<YouTube> youtube_;
    std::unique_ptr<PlayerLife> life_;
    QList<Track> tracks_;
    int index_ = 0;
    bool playing_ = false;
    int volume_ = 70;
    Yt yt_ = Yt::idle;
    Related related_ = Related::idle;
    QList<Suggestion> suggestions_;
    PlayClock clock_;
    QMap<QString, double> seconds_;
    bool video_ = false;
    MusicLook look_ = MusicLook::cover;
    bool loaded_ = false;
    double activeAt_ = -std::numeric_limits<double>::infinity();
    int errorsInARow_ = 0;
    QList<Suggestion> mix_;
    QString relatedFor_;
    bool playerReady_ = false;
    std::optional<QString> holds_;
    std::optional<std::pair<QString, double>> pendingLoad_;
    std::optional<std::pair<QString, double>> resumeAt_;
    QTimer ytTimer_;
    QString query_;
    Search search_ = Search::idle;
    QList<Suggestion> results_;
    int highlight_ = 0;
    QString searched_;
    QTimer debounce_;
    quint64 searchTicket_ = 0;
    QString lengthFor_;
    QPointer<const QObject> videoHolder_;
    quint32 videoWindow_ = 0;
};

} // namespace vetra
