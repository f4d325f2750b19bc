#include "VetraNative/Layers/FrameClock.h"

#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Layers/LayerHost.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace vetra {

FrameClock& FrameClock::shared() {
    // Never destroyed: layers may outlive static teardown order.
    static FrameClock* clock = new FrameClock;
    return *clock;
}

FrameClock::FrameClock() {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::tick);
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &FrameClock::tick);
    kick_.setSingleShot(true);
    connect(&kick_, &QTimer::timeout, this, &FrameClock::tick);
}

double FrameClock::now() const {
    if (source_) return source_();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FrameClock::setTimeSource(std::function<double()> source) { source_ = std::move(source); }

double FrameClock::refreshRate() const {
    if (refreshRate_ > 0) return refreshRate_;
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const double hz = screen->refreshRate();
        if (hz >= 1) return hz;
    }
    return 60.0;
}

void FrameClock::setRefreshRate(double hz) {
    refreshRate_ = hz;
    if (timer_.isActive()) timer_.setInterval(int(std::lround(1000.0 / refreshRate())));
}

void FrameClock::ensureTicking(bool atOnce) {
    wake_.stop();
    if (!timer_.isActive()) {
        timer_.start(int(std::max(1L, std::lround(1000.0 / refreshRate()))));
        fromRest_ = true;
    }
    // From rest the first frame comes as soon as the event that asked for it is handled, not
    // a whole interval later: a hover's first frame would otherwise wait up to 17 ms. What
    // shows nothing new yet leaves it to the rate, which saves a whole repaint (and the
    // window system's round trip) at the start of every blink.
    if (atOnce && fromRest_ && !kick_.isActive()) kick_.start(0);
}

void FrameClock::watch(Layer* layer, bool atOnce) {
    watched_.insert(layer);
    ensureTicking(atOnce);
}

void FrameClock::unwatch(Layer* layer) { watched_.remove(layer); }

void FrameClock::addHost(LayerHost* host) { hosts_.insert(host); }

void FrameClock::removeHost(LayerHost* host) { hosts_.remove(host); }

void FrameClock::requestFrame() {
    frameRequested_ = true;
    ensureTicking();
}

void FrameClock::post(std::function<void()> work) {
    // Layers that outlive the application (static teardown) have nobody left to tell.
    if (!QCoreApplication::instance()) return;
    posted_.push_back(std::move(work));
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &FrameClock::flush, Qt::QueuedConnection);
    }
}

void FrameClock::flush() {
    flushQueued_ = false;
    // Completions may add animations and post more completions; those run next time.
    auto work = std::move(posted_);
    posted_.clear();
    for (auto& w : work)
        w();
}

void FrameClock::tick() {
    kick_.stop();
    fromRest_ = false;
    const double t = now();
    frameTime_ = t;
    frameRequested_ = false;
    double next = std::numeric_limits<double>::infinity();
    const auto watched = watched_; // advancing may add or remove layers
    for (Layer* layer : watched) {
        if (!watched_.contains(layer)) continue;
        double layerNext = next;
        if (layer->advanceAnimations(t, &layerNext)) {
            next = std::min(next, layerNext);
        } else {
            watched_.remove(layer);
        }
    }
    for (LayerHost* host : std::as_const(hosts_))
        host->presentFrame();
    LayerHost::flushPaintedAlone();
    emit frame(t);
    flush();
    if (frameRequested_ || next <= t) {
        ensureTicking();
        return;
    }
    timer_.stop();
    if (std::isfinite(next)) {
        // Wake just after the step, so the frame drawn then shows it.
        scheduledIn_ = next - t;
        wake_.start(int(std::ceil(scheduledIn_ * 1000)) + 1);
    } else {
        wake_.stop();
    }
}

double currentMediaTime() { return FrameClock::shared().now(); }

} // namespace vetra
