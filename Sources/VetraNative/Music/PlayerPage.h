#pragma once

#include "VetraCore/Music/PlayerWire.h"

#include <QString>
#include <functional>

namespace vetra {

// The app's own player: the video site's embedded player in a page of our own that has no
// window (PlayerProcess runs it in the player program). The page is built by mount() and
// gone after unmount(); nothing of the web engine runs before the first mount or after the
// last unmount. Commands given while the page is not ready are lost. Main thread only.
class PlayerPage {
public:
    using Report = PlayerReport;
    struct Callbacks {
        std::function<void()> ready;
        std::function<void(const Report&)> state;
        std::function<void(int code)> error;
        std::function<void(double seconds)> duration;
        std::function<void()> offline; // the page or the player API failed to load
        std::function<void()> gone;    // the page's renderer ended
        // The window that shows the video while it is asked for (an X11 window id).
        std::function<void(quint32 window)> frame;
    };

    virtual ~PlayerPage() = default;
    virtual void mount() = 0;
    virtual void unmount() = 0;
    virtual bool mounted() const = 0;
    virtual void load(const QString& videoId, double start) = 0;
    virtual void cue(const QString& videoId) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual void setVolume(int volume) = 0;
    // Asks for the video in a window of its own (its id comes as `frame`), or gives it up.
    virtual void showVideo(bool) {}

    Callbacks callbacks;
};

} // namespace vetra
