#include "VetraNative/App/Boot/ShelfBoot.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Notch/ShelfQuickLook.h"
#include "VetraNative/Platform/FilePreviewer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace vetra::ShelfBoot {

void start() {
    wirePlayLinkAsk();
    startClipboardWatcher();
}

// Seams: each fills in when its service joins the app.
void wirePlayLinkAsk() {}
void startClipboardWatcher() {}

QList<ShelfPeekFile> heldFiles() { return {}; }
bool keep(const QList<QUrl>&) { return false; }
void remove(const QString&) {}
void watch(std::function<void()>) {}
void send(const QUrl&) {}

void open(const QUrl& file) {
    // Only files: a held item never makes the desktop open a link or run a scheme handler.
    if (file.isLocalFile()) QDesktopServices::openUrl(file);
}

void reveal(const QUrl& file) {
    if (!file.isLocalFile()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString manager = QStringLiteral("org.freedesktop.FileManager1");
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(manager)) {
        QDBusMessage call = QDBusMessage::createMethodCall(manager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           manager, QStringLiteral("ShowItems"));
        call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
        if (bus.send(call)) return;
    }
    // No file manager on the bus: its folder opens instead.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
}

ShelfQuickLook& quickLook() {
    static NautilusPreviewer previewer;
    static ShelfQuickLook look(&previewer, &open, Env::offscreen());
    return look;
}

} // namespace vetra::ShelfBoot
