#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace vetra::test {

// A small HTTP/1.1 server on 127.0.0.1 that plays a web service (Google's endpoints, Home
// Assistant, GitHub, Anthropic...). Each complete request (its body read up to Content-Length)
// is recorded in `seen` and answered through `answer`; the reply goes out after the server's
// `delayMs` plus the reply's own `delayMs`, and the connection is closed after it. The server
// counts how many requests were waiting for their answer at once, so tests can see how many a
// client keeps in flight. Given a server TLS configuration it speaks https instead.
class LocalHTTP {
public:
    struct Seen {
        QByteArray method, path, body;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json"; // empty: no content-type header
        QMap<QByteArray, QByteArray> headers;          // any further headers
        int delayMs = 0;                               // on top of the server's delayMs
    };
    std::function<Reply(const Seen&)> answer = [](const Seen&) { return Reply{404, "{}"}; };
    // Asked about each connection's request head (its bytes left unread) before it is answered:
    // true hands the connection to `takeOver` (a WebSocket upgrade for a QWebSocketServer).
    std::function<bool(const QByteArray& head)> handsOver;
    std::function<void(QTcpSocket* socket)> takeOver;
    QList<Seen> seen;
    int delayMs = 0;
    int waiting = 0;
    int mostWaiting = 0;

    explicit LocalHTTP(std::optional<QSslConfiguration> tls = std::nullopt) {
        if (tls) {
            auto* secure = new QSslServer;
            secure->setSslConfiguration(*tls);
            serverPtr_.reset(secure);
        } else {
            serverPtr_ = std::make_unique<QTcpServer>();
        }
        tls_ = tls.has_value();
        serverPtr_->listen(QHostAddress::LocalHost, 0);
        QObject::connect(serverPtr_.get(), &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = serverPtr_->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // A TLS connection is handed over after its handshake, maybe with the request in.
                if (socket->bytesAvailable() > 0) onData(socket);
            }
        });
    }
    LocalHTTP(const LocalHTTP&) = delete;
    LocalHTTP& operator=(const LocalHTTP&) = delete;

    QString url(const QString& path = QString()) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(serverPtr_->serverPort()) + path;
    }
    // "METHOD /path?query" of every request so far, in order.
    QList<QByteArray> paths() const {
        QList<QByteArray> out;
        for (const Seen& s : seen)
            out.append(s.method + ' ' + s.path);
        return out;
    }

private:
    void onData(QTcpSocket* socket) {
        if (handsOver && takeOver && !buffers_.contains(socket)) {
            const QByteArray head = socket->peek(socket->bytesAvailable());
            if (!head.contains("\r\n\r\n")) return; // wait for the whole head, reading nothing
            if (handsOver(head)) {
                // This server's own handlers go first (their receiver is the socket itself): the
                // new owner may read at once.
                QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
                QObject::disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
                takeOver(socket);
                return;
            }
        }
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Seen s;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            s.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = s.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length) return;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        s.method = first.value(0);
        s.path = first.value(1);
        s.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        seen.append(s);
        ++waiting;
        mostWaiting = std::max(mostWaiting, waiting);
        const Reply r = answer(s);
        // Timed on the server, not the socket, so the count drops even when the client hangs up.
        QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(delayMs + r.delayMs, serverPtr_.get(), [this, alive, r] {
            --waiting;
            if (!alive) return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Status") + "\r\n";
            if (!r.contentType.isEmpty()) head += "content-type: " + r.contentType + "\r\n";
            for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it)
                head += it.key() + ": " + it.value() + "\r\n";
            head += "content-length: " + QByteArray::number(r.body.size()) + "\r\nconnection: close\r\n\r\n";
            alive->write(head + r.body);
            alive->disconnectFromHost();
        });
    }
    std::unique_ptr<QTcpServer> serverPtr_;
    bool tls_ = false;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

} // namespace vetra::test
