#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vetra {

// The hub's WebSocket is made by a module of its own, "hub" (pindle-hub.so, from Module/): Qt
// WebSockets, and Qt Network with Kerberos under it, load when the first hub connection starts
// rather than when the app does. What the app and the module share is in this header alone.

// Why a hub connection ended. `certificate` marks a refused TLS certificate; `presented` is
// then the SHA-256 of the certificate the hub showed, when it showed one.
struct HASocketError {
    QString message;
    bool certificate = false;
    std::optional<QByteArray> presented;
};

// What the module's socket tells its owner, from its own signals on the main thread: each
// message (none from a hub that failed its pin), and why the connection ended; an end may be
// told more than once (an error, then the drop that follows it), the first is the one.
struct HubSocketEvents {
    std::function<void(const QString& text)> message;
    std::function<void(const HASocketError& error)> ended;
};

// One connection as the module keeps it: a QWebSocket, opening from the moment it is made,
// messages up to `maxBytes`, binary frames read as UTF-8, and a pin that, when given, is the
// only trust there is. Main thread only. Going, it aborts the connection and tells nothing.
class HubSocket {
public:
    virtual ~HubSocket() = default;
    virtual void send(const QString& text) = 0;
    // With the normal close code (1000) once connected, at once while still connecting.
    // QWebSocket drops the connection within the call, and that drop is told like any end.
    virtual void close() = 0;
};

using MakeHubSocket = HubSocket*(const QUrl& url, const std::optional<QByteArray>& pin, quint64 maxBytes,
                                 HubSocketEvents events);
inline constexpr const char* hubModule = "hub";
inline constexpr const char* hubSocketEntry = "vetra_make_hub_socket";

} // namespace vetra
