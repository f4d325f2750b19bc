#pragma once

#include <functional>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <vector>

namespace vetra {

class Layer;
class LayerHost;

// The media clock and the display link of the layer engine.
//
// now() is media time in seconds from a monotonic clock (injectable: tests install their
// own and step it). The clock ticks at the screen's refresh rate only while some layer
// has an animation that moves or a hosted layer changed since the last frame; the first
// frame after rest comes at once, the next ones at that rate (an animation that shows
// nothing new yet, such as a gesture that begins at rest, waits for the rate's first frame
// instead: drawing what is already on screen would cost a repaint for nothing). When the
// only animations left step discretely or have not begun yet, it books one frame for the
// next step instead; when nothing moves no timer runs at all. Each tick completes
// animations that ended, runs pending completions and asks the hosts that changed to
// repaint.
class FrameClock : public QObject {
    Q_OBJECT
public:
    static FrameClock& shared();

    double now() const;
    // Replaces the time source (seconds); an empty function restores the monotonic clock.
    void setTimeSource(std::function<double()> source);

    // Frames per second: the primary screen's refresh rate (60 when unknown) unless set.
    double refreshRate() const;
    void setRefreshRate(double hz);

    // Milliseconds between two frames while it ticks.
    int tickInterval() const { return timer_.interval(); }
    // Frames every refresh: something moves all the time.
    bool isTicking() const { return timer_.isActive(); }
    // One frame booked for later: only discrete steps or delayed starts are pending.
    bool isScheduled() const { return wake_.isActive(); }
    // Seconds until that booked frame (from the last tick), or a negative number.
    double scheduledIn() const { return wake_.isActive() ? scheduledIn_ : -1; }
    // One frame now (the timer calls it; tests call it after stepping time).
    void tick();
    // The media time of the last frame: what the repaints it asked for show.
    double frameTime() const { return frameTime_; }
    // Runs completions waiting to run.
    void flush();

    // Engine internals: layers with animations, hosts, changes and completions.
    // `atOnce` false: what the layer shows has not changed yet, so the first frame from rest
    // may wait for the rate.
    void watch(Layer* layer, bool atOnce = true);
    void unwatch(Layer* layer);
    void addHost(LayerHost* host);
    void removeHost(LayerHost* host);
    void requestFrame();
    void post(std::function<void()> work);

signals:
    // After each frame's animations were advanced, with the frame's media time.
    void frame(double mediaTime);

private:
    FrameClock();
    void ensureTicking(bool atOnce = true);

    std::function<double()> source_;
    double refreshRate_ = 0;
    QTimer timer_;
    QTimer wake_;
    // The first frame after rest, at once.
    QTimer kick_;
    // The frame timer started from rest and has not ticked yet: a later ask for a frame at
    // once may still have it.
    bool fromRest_ = false;
    double scheduledIn_ = -1;
    double frameTime_ = 0;
    QSet<Layer*> watched_;
    QSet<LayerHost*> hosts_;
    std::vector<std::function<void()>> posted_;
    bool flushQueued_ = false;
    bool frameRequested_ = false;
};

// The current media time (FrameClock::shared().now()).
double currentMediaTime();

} // namespace vetra
