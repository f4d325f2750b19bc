#include "VetraNative/Panel/Tiles/Play/PlayFrameClock.h"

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
}

PlayFrameClock::~PlayFrameClock() { stop(); }

PlayFrameClock::State PlayFrameClock::state() const {
    if (link_) return State::running;
    if (sleeper_.isActive()) return State::sleeping;
    return State::stopped;
}

void PlayFrameClock::wake() {
    sleeper_.stop();
    if (!link_) {
        if (hasScreen && !hasScreen()) return;
        link_ = connect(&FrameClock::shared(), &FrameClock::frame, this, &PlayFrameClock::step);
    }
    FrameClock::shared().requestFrame();
}

void PlayFrameClock::stop() {
    sleeper_.stop();
    if (link_) disconnect(link_);
    link_ = {};
}

void PlayFrameClock::step(double mediaTime) {
    ++frames_;
    const double delay = onFrame_ ? onFrame_(mediaTime * 1000) : std::numeric_limits<double>::infinity();
    if (!(delay > 0)) {
        // The next frame at the display's rate.
        if (link_) FrameClock::shared().requestFrame();
        return;
    }
    if (std::isinf(delay)) return stop();
    // Rest: no frames until the sleep ends (or a wake comes first).
    if (link_) disconnect(link_);
    link_ = {};
    sleeper_.start(int(std::ceil(std::min(delay, 1e9))));
}

} // namespace vetra
