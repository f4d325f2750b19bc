#include "VetraNative/Platform/FileManager.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vetra::FileManager {

namespace {

void openFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

void reveal(const QString& path, QDBusConnection bus) {
    if (!bus.isConnected()) {
        openFolder(path);
        return;
    }
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusMessage m = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                    QStringLiteral("ShowItems"));
    m.setArguments({QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}, QString()});
    // Only a name that nothing owns or can start sends the user to the folder; a file manager
    // that is slow to answer has the file already.
    auto* watch = new QDBusPendingCallWatcher(bus.asyncCall(m, 25000));
    QObject::connect(watch, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError() && w->error().type() == QDBusError::ServiceUnknown) openFolder(path);
    });
}

} // namespace vetra::FileManager
