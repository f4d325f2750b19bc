#include "VetraCore/Support/HourCycle.h"

#include <atomic>

namespace vetra::HourCycle {

namespace {
std::atomic<bool> chosen24{false};
} // namespace

bool use24() { return chosen24.load(std::memory_order_relaxed); }

void setUse24(bool use24) { chosen24.store(use24, std::memory_order_relaxed); }

QString clock(qint64 hour, qint64 minute) {
    if (use24())
        return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    const qint64 h = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

} // namespace vetra::HourCycle
