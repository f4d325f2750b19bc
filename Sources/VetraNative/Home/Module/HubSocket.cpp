#include "VetraNative/Home/HubModule.h"
#include "VetraNative/Home/Module/HubPin.h"
#include "VetraNative/Support/OnUseModule.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QWebSocket>

#include <type_traits>

namespace vetra {

namespace {

using hubpin::digestOf;
using hubpin::pinCovers;

class QtHubSocket final : public HubSocket {
public:
    QtHubSocket(const QUrl& url, const std::optional<QByteArray>& pin, quint64 maxBytes,
                HubSocketEvents events)
        : pin_(pin), events_(std::move(events)) {
        socket_.setMaxAllowedIncomingMessageSize(maxBytes);
        socket_.setMaxAllowedIncomingFrameSize(maxBytes);
        if (pin_) {
            // No trust anchors at all: every certificate then comes to sslErrors, where only the
            // pinned one passes. A hub certificate the system would trust is refused too, so a
            // pin cannot be sidestepped by any certificate authority.
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates({});
            socket_.setSslConfiguration(tls);
        }
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                         [this](const QString& text) { deliver(text); });
        QObject::connect(&socket_, &QWebSocket::binaryMessageReceived, &socket_,
                         [this](const QByteArray& bytes) { deliver(QString::fromUtf8(bytes)); });
        QObject::connect(&socket_, &QWebSocket::sslErrors, &socket_, [this](const QList<QSslError>& errors) {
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
        QObject::connect(&socket_, &QWebSocket::connected, &socket_, [this] {
            if (pin_ && !pinAccepted_) {
                certificateRefused_ = true;
                end(HASocketError{QStringLiteral("The hub's certificate is not the one pinned for it."), true,
                                  presented_});
                socket_.abort();
            }
        });
        QObject::connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket_,
                         [this](QAbstractSocket::SocketError error) {
                             const bool certificate =
                                 certificateRefused_ || error == QAbstractSocket::SslHandshakeFailedError;
                             end(HASocketError{socket_.errorString(), certificate,
                                               certificate ? presented_ : std::nullopt});
                             // An error ends the connection here and now: QWebSocket goes on reading a
                             // handshake it has refused (a head past its size), and would hold all of it.
                             socket_.abort();
                         });
        QObject::connect(&socket_, &QWebSocket::disconnected, &socket_, [this] {
            end(HASocketError{QStringLiteral("The hub closed the connection."), certificateRefused_,
                              presented_});
        });
        socket_.open(QNetworkRequest(url));
    }

    ~QtHubSocket() override {
        socket_.disconnect();
        socket_.abort();
    }

    void send(const QString& text) override { socket_.sendTextMessage(text); }

    void close() override {
        // A socket that never got through has no one to say goodbye to.
        if (socket_.state() == QAbstractSocket::ConnectedState)
            socket_.close(QWebSocketProtocol::CloseCodeNormal);
        else
            socket_.abort();
    }

private:
    void deliver(const QString& text) {
        if (pin_ && !pinAccepted_) return; // never read a word from a hub that failed its pin
        if (events_.message) events_.message(text);
    }
    void end(const HASocketError& error) {
        if (events_.ended) events_.ended(error);
    }

    QWebSocket socket_;
    std::optional<QByteArray> pin_;
    HubSocketEvents events_;
    bool pinAccepted_ = false;
    std::optional<QByteArray> presented_;
    bool certificateRefused_ = false;
};

} // namespace

VETRA_MODULE_ENTRY HubSocket* vetra_make_hub_socket(const QUrl& url, const std::optional<QByteArray>& pin,
                                                    quint64 maxBytes, HubSocketEvents events) {
    return new QtHubSocket(url, pin, maxBytes, std::move(events));
}
static_assert(std::is_same_v<decltype(vetra_make_hub_socket), MakeHubSocket>);

} // namespace vetra
