#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>

class QSslError;

namespace vetra {

// Why a hub connection ended. `certificate` marks a refused TLS certificate; `presented` is
// then the SHA-256 of the certificate the hub showed, when it showed one.
struct HASocketError {
    QString message;
    bool certificate = false;
    std::optional<QByteArray> presented;
};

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
class WebSocketHASocket : public QObject, public HASocket {
    Q_OBJECT
public:
    static constexpr quint64 maxMessageBytes = 64ull * 1024 * 1024;

    WebSocketHASocket(const QUrl& url, std::optional<QByteArray> pin, quint64 maxBytes = maxMessageBytes);
    ~WebSocketHASocket() override;
    // The owner's handle: the socket goes with deleteLater, so dropping it from inside one of
    // its own handlers is safe.
    static std::shared_ptr<HASocket> make(const QUrl& url, std::optional<QByteArray> pin,
                                          quint64 maxBytes = maxMessageBytes);

    bool isOpen() const override { return open_; }
    void send(const QString& text) override;
    void close() override;

    // Whether a TLS handshake's errors are all about the pinned certificate.
    static bool pinCovers(const QList<QSslError>& errors, const QByteArray& pin);

private:
    void deliver(const QString& text);
    void end(std::optional<HASocketError> error);

    QWebSocket socket_;
    std::optional<QByteArray> pin_;
    bool open_ = false;
    bool ended_ = false;
    bool pinAccepted_ = false;
    std::optional<QByteArray> presented_;
    bool certificateRefused_ = false;
};

} // namespace vetra
