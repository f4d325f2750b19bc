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
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::tick);
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &FrameClock::tick);
}

double FrameClock::now() const {
    if (m_source) return m_source();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FrameClock::setTimeSource(std::function<double()> source) { m_source = std::move(source); }

double FrameClock::refreshRate() const {
    if (m_refreshRate > 0) return m_refreshRate;
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const double hz = screen->refreshRate();
        if (hz >= 1) return hz;
    }
    return 60.0;
}

void FrameClock::setRefreshRate(double hz) {
    m_refreshRate = hz;
    if (m_timer.isActive()) m_timer.setInterval(int(std::lround(1000.0 / refreshRate())));
}

void FrameClock::ensureTicking() {
    m_wake.stop();
    if (m_timer.isActive()) return;
    m_timer.start(int(std::max(1L, std::lround(1000.0 / refreshRate()))));
}

void FrameClock::watch(Layer* layer) {
    m_watched.insert(layer);
    ensureTicking();
}

void FrameClock::unwatch(Layer* layer) { m_watched.remove(layer); }

void FrameClock::addHost(LayerHost* host) { m_hosts.insert(host); }

void FrameClock::removeHost(LayerHost* host) { m_hosts.remove(host); }

void FrameClock::requestFrame() {
    m_frameRequested = true;
    ensureTicking();
}

void FrameClock::post(std::function<void()> work) {
    // Layers that outlive the application (static teardown) have nobody left to tell.
    if (!QCoreApplication::instance()) return;
    m_posted.push_back(std::move(work));
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &FrameClock::flush, Qt::QueuedConnection);
    }
}

void FrameClock::flush() {
    m_flushQueued = false;
    // Completions may add animations and post more completions; those run next time.
    auto work = std::move(m_posted);
    m_posted.clear();
    for (auto& w : work)
        w();
}

void FrameClock::tick() {
    const double t = now();
    m_frameRequested = false;
    double next = std::numeric_limits<double>::infinity();
    const auto watched = m_watched; // advancing may add or remove layers
    for (Layer* layer : watched) {
        if (!m_watched.contains(layer)) continue;
        double layerNext = next;
        if (layer->advanceAnimations(t, &layerNext)) {
            next = std::min(next, layerNext);
        } else {
            m_watched.remove(layer);
        }
    }
    for (LayerHost* host : std::as_const(m_hosts))
        host->presentFrame();
    emit frame(t);
    flush();
    if (m_frameRequested || next <= t) {
        ensureTicking();
        return;
    }
    m_timer.stop();
    if (std::isfinite(next)) {
        // Wake just after the step, so the frame drawn then shows it.
        m_scheduledIn = next - t;
        m_wake.start(int(std::ceil(m_scheduledIn * 1000)) + 1);
    } else {
        m_wake.stop();
    }
}

double currentMediaTime() { return FrameClock::shared().now(); }

} // namespace vetra
