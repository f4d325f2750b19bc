#include "VetraNative/Platform/BusNames.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace vetra::BusNames {

bool answers(const QString& name, const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(name);
    if (owned.isValid() && owned.value()) return true;
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(name);
}

bool locationServiceAnswers() { return answers(QStringLiteral("org.freedesktop.GeoClue2"), QDBusConnection::systemBus()); }

} // namespace vetra::BusNames
