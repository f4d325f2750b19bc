#include "VetraNative/Play/Views/PlayFrameClock.h"

#include "VetraNative/Layers/FrameClock.h"

#include <cmath>
#include <limits>
#include <QGuiApplication>

namespace vetra {

PlayFrameClock::PlayFrameClock(std::function<double(double)> onFrame, QObject* parent)
    : QObject(parent), onFrame_(std::move(onFrame)) {
    hasScreen = [] { return QGuiApplication::primaryScreen() != nullptr; };
    sleeper_.setSingleShot(true);
    sleeper_.setTimerType(Qt::PreciseTimer);
    connect(&sleeper_, &QTimer::timeout, this, &PlayFrameClock::wake);
    link_ = connect(&FrameClock::shared(), &FrameClock::frame, this, &PlayFrameClock::engineFrame);
}

PlayFrameClock::~PlayFrameClock() {
    stop();
    disconnect(link_);
}

PlayFrameClock::State PlayFrameClock::state() const {
    if (running_) return State::running;
    if (sleeper_.isActive()) return State::sleeping;
    return State::stopped;
}

void PlayFrameClock::wake() {
    sleeper_.stop();
    if (!running_) {
        if (hasScreen && !hasScreen()) return;
        running_ = true;
    }
    FrameClock::shared().requestFrame();
}

void PlayFrameClock::stop() {
    sleeper_.stop();
    running_ = false;
}

void PlayFrameClock::engineFrame(double mediaTime) {
    // The engine's frames come for every animation of the app: only ours while running.
    if (running_) step(mediaTime);
}

void PlayFrameClock::step(double mediaTime) {
    ++frames_;
    const double delay = onFrame_ ? onFrame_(mediaTime * 1000) : std::numeric_limits<double>::infinity();
    if (!(delay > 0)) {
        // The next frame at the display's rate.
        if (running_) FrameClock::shared().requestFrame();
        return;
    }
    if (std::isinf(delay)) return stop();
    // Rest: no frames until the sleep ends (or a wake comes first).
    running_ = false;
    sleeper_.start(int(std::ceil(std::min(delay, 1e9))));
}

} // namespace vetra
