#pragma once

#include <QDBusConnection>
#include <QString>

namespace vetra {

// Whether a service answers on a bus: its name is owned now, or the bus starts it on the first
// call (an activatable name). Asks the bus daemon, which answers at once; never the service.
namespace BusNames {
bool answers(const QString& name, const QDBusConnection& bus = QDBusConnection::sessionBus());
// Whether the computer has a location service at all: GeoClue on the system bus.
bool locationServiceAnswers();
}

} // namespace vetra
