#pragma once

#include "VetraNative/Music/PlayerPage.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace vetra {

// The app's player page in the player program (pindle-player), which alone links the web
// engine: mount() starts it, unmount() lets it go. A program asked to go gets 1 s to quit by
// itself, is then terminated and, 1.5 s after the ask, killed, so none of the web engine's
// processes outlives the player's use by more than that. Commands and events are lines of
// PlayerWire; an event that does not read as one is dropped. A program that ends by itself
// is the page's renderer ending (gone) once its page had been ready, and a page that
// cannot load (offline) before that, so a program that cannot start is not restarted over
// and over. Main thread only.
class PlayerProcess : public QObject, public PlayerPage {
    Q_OBJECT
public:
    struct Options {
        QString program; // empty: there is no player, every mount is offline at once
        QStringList arguments;
        int quitMs = 1000;
        int killMs = 1500;
    };

    explicit PlayerProcess(Options options, QObject* parent = nullptr);
    ~PlayerProcess() override;

    // The player program beside the app's own executable, when it is there.
    static QString besideApp();

    void mount() override;
    void unmount() override;
    bool mounted() const override { return process_ != nullptr; }
    void load(const QString& videoId, double start) override;
    void cue(const QString& videoId) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    void setVolume(int volume) override;
    void showVideo(bool on) override;

    // The running program's process id; 0 when none runs.
    qint64 pid() const;

private:
    void send(const PlayerCommand& command);
    void read();
    void ended();
    void dispatch(const PlayerEvent& event);

    Options options_;
    QProcess* process_ = nullptr;
    PlayerWire::LineBuffer lines_;
    bool ready_ = false;
};

} // namespace vetra
