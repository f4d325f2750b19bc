#pragma once

#include "VetraCore/Music/PlayerWire.h"
#include "VetraCore/Music/YouTube.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

class QWebEngineProfile;
class QWebEngineView;

namespace vetra {

class PlayerWebPage;

// The player program's loop: commands come in as lines on one descriptor, the page's
// events go out as lines on another (PlayerWire). The page exists from start() until the
// program quits, which it does on "quit" or when its input ends (the app let it go or
// is gone). While the app shows the video, a window of the page's view is lent to it.
class PlayerProgram : public QObject {
    Q_OBJECT
public:
    PlayerProgram(YouTubeHosts hosts, int in, int out, QObject* parent = nullptr);
    ~PlayerProgram() override;

    void start();
    PlayerWebPage* page() const { return page_; }

private:
    void readInput();
    void handle(const PlayerCommand& command);
    void send(const PlayerEvent& event);
    void showVideo();
    void hideVideo();
    void quit();

    YouTubeHosts hosts_;
    int in_;
    int out_;
    QSocketNotifier notifier_;
    PlayerWire::LineBuffer lines_;
    QWebEngineProfile* profile_ = nullptr;
    PlayerWebPage* page_ = nullptr;
    QPointer<QWebEngineView> view_;
    bool quitting_ = false;
};

} // namespace vetra
