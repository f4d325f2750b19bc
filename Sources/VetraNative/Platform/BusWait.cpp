#include "VetraNative/Platform/BusWait.h"

#include <QDBusPendingCall>

namespace vetra::BusWait {

QDBusMessage reply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs) {
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    pending.waitForFinished();
    return pending.reply();
}

} // namespace vetra::BusWait
