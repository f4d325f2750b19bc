#include "VetraCore/Support/HourCycle.h"

#include "VetraCore/Support/SerialQueue.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace vetra::HourCycle {

namespace {
std::atomic<bool> chosen24{false};
// Set while a read runs or waits to be collected: every use checks it, so it is the one
// cost a use pays once the read is in.
std::atomic<bool> reading{false};

std::mutex& readerLock() {
    static std::mutex value;
    return value;
}

std::unique_ptr<SerialQueue>& reader() {
    static std::unique_ptr<SerialQueue> value;
    return value;
}

} // namespace

void settle() {
    if (!reading.load(std::memory_order_acquire)) return;
    const std::lock_guard hold(readerLock());
    if (!reader() || reader()->isCurrent()) return;
    reader()->finish(10000);
    reader().reset();
    reading.store(false, std::memory_order_release);
}

bool use24() {
    settle();
    return chosen24.load(std::memory_order_relaxed);
}

void setUse24(bool use24) {
    settle();
    chosen24.store(use24, std::memory_order_relaxed);
}

void readSoon(std::function<bool()> read) {
    if (!read) return;
    const std::lock_guard hold(readerLock());
    if (reader()) return;
    reader() = std::make_unique<SerialQueue>(QStringLiteral("app.pindle.hours"));
    reading.store(true, std::memory_order_release);
    reader()->async([read = std::move(read)] { chosen24.store(read(), std::memory_order_relaxed); });
}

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
