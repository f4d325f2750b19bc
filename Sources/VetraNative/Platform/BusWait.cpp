#include "VetraNative/Platform/BusWait.h"

#include <QDBusPendingCall>
#include <QThread>

namespace vetra::BusWait {

QDBusMessage reply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs) {
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    pending.waitForFinished();
    return pending.reply();
}

QDBusMessage reply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs,
                   const std::atomic<bool>* stop) {
    if (!stop) return reply(bus, call, timeoutMs);
    if (stop->load()) return call.createErrorReply(QDBusError::Other, QStringLiteral("given up"));
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    // The pending call's answer is filled in on the bus's own thread: looked at between short
    // sleeps, so a stop set meanwhile is heard within a few milliseconds.
    while (!pending.isFinished()) {
        if (stop->load()) return call.createErrorReply(QDBusError::Other, QStringLiteral("given up"));
        QThread::msleep(2);
    }
    return pending.reply();
}

} // namespace vetra::BusWait
