#include "VetraNative/Platform/X11Uploads.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>
#include <QtGui/qguiapplication_platform.h>

#include <sys/socket.h>
#include <xcb/xcb.h>

namespace vetra {

namespace {
constexpr const char* variable = "QT_XCB_NO_MITSHM";

// The socket of the application's own X connection (Qt's), or -1.
int connectionSocket() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection ? xcb_get_file_descriptor(connection) : -1;
}

int sendRoomOf(int socket) {
    int room = 0;
    socklen_t size = sizeof room;
    return socket >= 0 && ::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &room, &size) == 0 ? room : 0;
}
} // namespace

// Through Qt's own environment calls: they hold the lock its threads read the environment under.
X11Uploads::X11Uploads() {
    if (qEnvironmentVariableIsSet(variable)) return;
    ours_ = qputenv(variable, QByteArrayLiteral("1"));
}

void X11Uploads::applied() {
    if (ours_) {
        qunsetenv(variable);
        ours_ = false;
    }
    const int socket = connectionSocket();
    // A connection that has the room already keeps it. Where the system allows less, the
    // kernel gives what it allows, doubled for its own bookkeeping: still more than its default.
    if (sendRoomOf(socket) >= sendRoom) return;
    const int room = sendRoom;
    if (socket >= 0) ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
}

int X11Uploads::sendRoomNow() { return sendRoomOf(connectionSocket()); }

} // namespace vetra
