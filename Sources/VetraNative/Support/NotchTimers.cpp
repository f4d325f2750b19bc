#include "VetraNative/Support/NotchTimers.h"

#include <cmath>
#include <QTimer>

namespace vetra {

QtNotchTimers::QtNotchTimers() = default;
QtNotchTimers::~QtNotchTimers() = default;

int QtNotchTimers::after(double seconds, std::function<void()> action) {
    const int id = next_++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, action = std::move(action)] {
        // The timer goes before the action runs, so the action may schedule again freely.
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        std::unique_ptr<QTimer> done = std::move(it->second);
        timers_.erase(it);
        done.release()->deleteLater();
        action();
    });
    timer->start(int(std::lround(std::max(0.0, seconds) * 1000)));
    timers_[id] = std::move(timer);
    return id;
}

void QtNotchTimers::cancel(int id) { timers_.erase(id); }

} // namespace vetra
