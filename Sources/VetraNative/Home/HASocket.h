#pragma once

#include "VetraNative/Home/HubModule.h" // HASocketError

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

// One WebSocket connection to the hub. The hub speaks first; isOpen() is true from the first
// message until the end. onClose is told at most once: with the error when the connection
// failed or dropped, without one when close() ended it. Clearing both handlers before close()
// makes it silent. Main thread only.
class HASocket {
public:
    virtual ~HASocket() = default;
    virtual bool isOpen() const = 0;
    virtual void send(const QString& text) = 0;
    virtual void close() = 0;

    std::function<void(const QString& text)> onMessage;
    std::function<void(const std::optional<HASocketError>& error)> onClose;
};

// The hub socket over QWebSocket: messages up to 64 MiB (a larger one ends the connection;
// the cap is a parameter so a test hub can pass it cheaply), binary frames read as UTF-8 (bad
// bytes become U+FFFD), close with the normal code 1000. Server trust is the system's, except
// with a pin: then only the certificate with that SHA-256 is taken (the self-signed one of the
// user's own hub) and nothing else, however trusted.
//
// The QWebSocket is the hub module's (HubModule.h). The first socket opens the module on a
// worker and connects once it is open; later ones connect at once. Without the module the
// connection fails as one the hub refused would, saying why (and the log says so too).
class WebSocketHASocket : public QObject, public HASocket {
    Q_OBJECT
public:
    static constexpr quint64 maxMessageBytes = 64ull * 1024 * 1024;

    // `module` names the module that makes the socket; only a test names another (a missing one).
    WebSocketHASocket(const QUrl& url, std::optional<QByteArray> pin, quint64 maxBytes = maxMessageBytes,
                      const char* module = hubModule);
    ~WebSocketHASocket() override;
    // The owner's handle: the socket goes with deleteLater, so dropping it from inside one of
    // its own handlers is safe.
    static std::shared_ptr<HASocket> make(const QUrl& url, std::optional<QByteArray> pin,
                                          quint64 maxBytes = maxMessageBytes, const char* module = hubModule);

    bool isOpen() const override { return open_; }
    void send(const QString& text) override;
    void close() override;

private:
    void connectWith(MakeHubSocket* make, const QString& problem);
    void deliver(const QString& text);
    void end(std::optional<HASocketError> error);

    QUrl url_;
    std::optional<QByteArray> pin_;
    quint64 maxBytes_;
    std::unique_ptr<HubSocket> socket_; // none until the module is open, or without it
    bool open_ = false;
    bool ended_ = false;
    bool letGo_ = false; // the owner dropped its handle: a module opening late connects nothing
};

} // namespace vetra
