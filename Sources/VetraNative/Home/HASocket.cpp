#include "VetraNative/Home/HASocket.h"

#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>

namespace vetra {

namespace {
QByteArray digestOf(const QSslCertificate& certificate) {
    return certificate.isNull() ? QByteArray() : QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
}
} // namespace

WebSocketHASocket::WebSocketHASocket(const QUrl& url, std::optional<QByteArray> pin, quint64 maxBytes)
    : pin_(std::move(pin)) {
    socket_.setMaxAllowedIncomingMessageSize(maxBytes);
    socket_.setMaxAllowedIncomingFrameSize(maxBytes);
    if (pin_) {
        // No trust anchors at all: every certificate then comes to sslErrors, where only the
        // pinned one passes. A hub certificate the system would trust is refused too, so a pin
        // cannot be sidestepped by any certificate authority.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({});
        socket_.setSslConfiguration(tls);
    }
    connect(&socket_, &QWebSocket::textMessageReceived, this, &WebSocketHASocket::deliver);
    connect(&socket_, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray& bytes) { deliver(QString::fromUtf8(bytes)); });
    connect(&socket_, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            if (!e.certificate().isNull()) {
                presented_ = digestOf(e.certificate());
                break;
            }
        if (pin_ && pinCovers(errors, *pin_)) {
            pinAccepted_ = true;
            socket_.ignoreSslErrors(errors);
        } else {
            certificateRefused_ = true;
        }
    });
    connect(&socket_, &QWebSocket::connected, this, [this] {
        if (pin_ && !pinAccepted_) {
            certificateRefused_ = true;
            end(HASocketError{QStringLiteral("The hub's certificate is not the one pinned for it."), true, presented_});
            socket_.abort();
        }
    });
    connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError error) {
                const bool certificate = certificateRefused_ || error == QAbstractSocket::SslHandshakeFailedError;
                end(HASocketError{socket_.errorString(), certificate, certificate ? presented_ : std::nullopt});
                // An error ends the connection here and now: QWebSocket goes on reading a
                // handshake it has refused (a head past its size), and would hold all of it.
                socket_.abort();
            });
    connect(&socket_, &QWebSocket::disconnected, this,
            [this] { end(HASocketError{QStringLiteral("The hub closed the connection."), certificateRefused_, presented_}); });
    socket_.open(QNetworkRequest(url));
}

WebSocketHASocket::~WebSocketHASocket() {
    onMessage = {};
    onClose = {};
    socket_.disconnect(this);
    socket_.abort();
}

std::shared_ptr<HASocket> WebSocketHASocket::make(const QUrl& url, std::optional<QByteArray> pin, quint64 maxBytes) {
    return std::shared_ptr<HASocket>(new WebSocketHASocket(url, std::move(pin), maxBytes),
                                     [](HASocket* s) { static_cast<WebSocketHASocket*>(s)->deleteLater(); });
}

bool WebSocketHASocket::pinCovers(const QList<QSslError>& errors, const QByteArray& pin) {
    if (errors.isEmpty()) return false;
    for (const QSslError& e : errors)
        if (digestOf(e.certificate()) != pin) return false;
    return true;
}

void WebSocketHASocket::deliver(const QString& text) {
    if (pin_ && !pinAccepted_) return; // never read a word from a hub that failed its pin
    open_ = !ended_;
    if (onMessage) onMessage(text);
}

void WebSocketHASocket::send(const QString& text) {
    if (!ended_) socket_.sendTextMessage(text);
}

void WebSocketHASocket::close() {
    // A socket that never got through has no one to say goodbye to.
    if (socket_.state() == QAbstractSocket::ConnectedState)
        socket_.close(QWebSocketProtocol::CloseCodeNormal);
    else
        socket_.abort();
    end(std::nullopt);
}

void WebSocketHASocket::end(std::optional<HASocketError> error) {
    if (ended_) return;
    ended_ = true;
    open_ = false;
    if (onClose) {
        const auto handler = onClose;
        handler(error);
    }
}

} // namespace vetra
