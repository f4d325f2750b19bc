#include "VetraNative/Platform/FileManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vetra::FileManager {

void reveal(const QString& path, QDBusConnection bus) {
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    const bool there = bus.isConnected() && bus.interface() &&
                       (bus.interface()->isServiceRegistered(service).value() ||
                        bus.interface()->activatableServiceNames().value().contains(service));
    if (there) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                        QStringLiteral("ShowItems"));
        m.setArguments({QStringList{QUrl::fromLocalFile(path).toString()}, QString()});
        bus.call(m, QDBus::NoBlock);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace vetra::FileManager
