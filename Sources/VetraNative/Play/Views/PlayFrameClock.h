#pragma once

#include <functional>
#include <QObject>
#include <QTimer>

namespace vetra {

// The games' frames: while running it calls `onFrame` on every frame of the layer engine's
// frame clock (the app's one display link) and keeps that clock ticking; when `onFrame`
// asks for a pause it lets the clock rest and sleeps on one owned timer; when it answers
// +infinity it stops. `onFrame` takes the frame's media time in milliseconds and returns
// how many milliseconds may pass before the next call: 0 for the next frame. Main thread.
class PlayFrameClock : public QObject {
    Q_OBJECT
public:
    enum class State { stopped, running, sleeping };

    explicit PlayFrameClock(std::function<double(double nowMs)> onFrame, QObject* parent = nullptr);
    ~PlayFrameClock() override;

    // Starts or resumes frames now (nothing without a screen to show them on).
    void wake();
    // Ends frames and any pending sleep.
    void stop();
    State state() const;
    // Milliseconds left of the current sleep, or -1.
    int sleepLeft() const { return sleeper_.isActive() ? sleeper_.remainingTime() : -1; }
    // Frames delivered so far.
    long frames() const { return frames_; }

    // One frame at a media time in seconds (the layer engine's clock calls it).
    void step(double mediaTime);

    // Whether a screen exists to run frames for (tests may replace it).
    std::function<bool()> hasScreen;

private:
    void engineFrame(double mediaTime);
    std::function<double(double)> onFrame_;
    // Listened to for the clock's whole life: waking and resting only flip `running_`, so a
    // move that wakes a resting game costs no new connection.
    QMetaObject::Connection link_;
    bool running_ = false;
    QTimer sleeper_;
    long frames_ = 0;
};

} // namespace vetra
