#include "VetraNative/Platform/FilePreviewer.h"

#include "VetraNative/Platform/X11Connection.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace vetra {

NautilusPreviewer::NautilusPreviewer(QDBusConnection bus) : bus_(std::move(bus)) {}

bool NautilusPreviewer::available() const {
    if (!bus_.isConnected() || !bus_.interface()) return false;
    const QString name = QString::fromLatin1(service);
    if (bus_.interface()->isServiceRegistered(name)) return true;
    // Not running yet, but the bus starts it on the first call.
    const QDBusReply<QStringList> startable = bus_.interface()->call(QStringLiteral("ListActivatableNames"));
    return startable.isValid() && startable.value().contains(name);
}

bool NautilusPreviewer::show(const QUrl& file) {
    if (!file.isLocalFile() || !available()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(service), QStringLiteral("ShowFile"));
    // No parent window to stack on (0), and a second show of the same file keeps it open.
    call << file.toString(QUrl::FullyEncoded) << 0 << false;
    return bus_.send(call);
}

void NautilusPreviewer::close() {
    if (!bus_.isConnected()) return;
    bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                             QString::fromLatin1(service), QStringLiteral("Close")));
}

bool NautilusPreviewer::isPreviewerClass(const QString& windowClass) {
    // GTK writes the application id as the class, its first letter raised.
    return windowClass.compare(QString::fromLatin1(service), Qt::CaseInsensitive) == 0 ||
           windowClass.compare(QStringLiteral("sushi"), Qt::CaseInsensitive) == 0;
}

bool NautilusPreviewer::windowAt(const QPoint& point) {
    const auto x = X11Connection::shared();
    if (!x || !x->available()) return false;
    const auto window = x->managedWindowAt(point);
    return window && isPreviewerClass(x->windowClass(*window));
}

} // namespace vetra
