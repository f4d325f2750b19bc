#include "VetraNative/Platform/TimeChanges.h"

#include "VetraCore/Support/Env.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vetra {

TimeChanges::TimeChanges(std::optional<QDBusConnection> systemBus, bool clockSet, QObject* parent)
    : QObject(parent) {
    if (systemBus)
        systemBus->connect(
            QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    if (clockSet) armClockWatch();
}

TimeChanges::~TimeChanges() {
    if (clockFd_ >= 0) ::close(clockFd_);
}

TimeChanges& TimeChanges::shared() {
    static TimeChanges* changes = [] {
        const bool desktop = !Env::headless() && !Env::offscreen();
        return new TimeChanges(desktop ? std::optional(QDBusConnection::systemBus()) : std::nullopt, desktop);
    }();
    return *changes;
}

void TimeChanges::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated) {
    if (interface != QStringLiteral("org.freedesktop.timedate1")) return;
    const QString zone = QStringLiteral("Timezone");
    if (changed.contains(zone) || invalidated.contains(zone)) emit this->changed();
}

// A realtime timer set for the far future with cancel-on-set: the kernel wakes its reader
// with ECANCELED whenever the clock is set, and never otherwise.
void TimeChanges::armClockWatch() {
    if (clockFd_ < 0) {
        clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (clockFd_ < 0) return;
        clockNotifier_ = new QSocketNotifier(clockFd_, QSocketNotifier::Read, this);
        connect(clockNotifier_, &QSocketNotifier::activated, this, [this] { clockFired(); });
    }
    itimerspec far{};
    far.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    if (::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) != 0) {
        clockNotifier_->setEnabled(false);
    }
}

void TimeChanges::clockFired() {
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(clockFd_, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        armClockWatch();
        emit changed();
    }
}

} // namespace vetra
