#include "VetraNative/Platform/FilePreviewer.h"

#include "VetraNative/Platform/BusNames.h"
#include "VetraNative/Platform/X11Connection.h"

#include <QDBusMessage>

namespace vetra {

NautilusPreviewer::NautilusPreviewer(QDBusConnection bus) : bus_(std::move(bus)) {}

// Not running yet is enough: the bus starts it on the first call.
bool NautilusPreviewer::available() const { return BusNames::answers(QString::fromLatin1(service), bus_); }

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
