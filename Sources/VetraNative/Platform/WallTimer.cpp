#include "VetraNative/Platform/WallTimer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vetra {

WallTimer::WallTimer(QObject* parent) : QObject(parent) {
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readable(); });
}

WallTimer::~WallTimer() {
    if (fd_ >= 0) ::close(fd_);
}

void WallTimer::armAt(double atMs) {
    if (fd_ < 0) return;
    // Zero would disarm the timer: the earliest instant is one nanosecond after 1970.
    const double ms = std::max(atMs, 0.0);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(std::floor(ms / 1000));
    spec.it_value.tv_nsec = static_cast<long>((ms - std::floor(ms / 1000) * 1000) * 1e6);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
    armed_ = ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void WallTimer::cancel() {
    if (fd_ < 0) return;
    itimerspec off{};
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &off, nullptr);
    armed_ = false;
}

void WallTimer::readable() {
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    if (n == static_cast<ssize_t>(sizeof expirations)) {
        armed_ = false;
        emit fired();
    } else if (n < 0 && errno == ECANCELED) {
        armed_ = false;
        emit clockStepped();
    }
}

} // namespace vetra
