#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace vetra::test {

// An HTTP/1.1 server on 127.0.0.1 that plays a web service: each request is answered by
// `answer`, after the reply's own delay, and the server counts how many requests were waiting
// for their answer at once. Every connection is closed after its answer.
class FakeWebServer {
public:
    struct Seen {
        QByteArray method, path, body;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QMap<QByteArray, QByteArray> headers = {{"content-type", "application/json"}};
        int delayMs = 0;
    };
    std::function<Reply(const Seen&)> answer = [](const Seen&) { return Reply{404, "{}"}; };
    QList<Seen> seen;
    int inFlight = 0;
    int mostInFlight = 0;

    FakeWebServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path = QString()) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + path;
    }
    QList<QByteArray> paths() const {
        QList<QByteArray> out;
        for (const Seen& s : seen)
            out.append(s.method + ' ' + s.path);
        return out;
    }

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Seen s;
        qsizetype length = 0;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            s.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        length = s.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length) return;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        s.method = first.value(0);
        s.path = first.value(1);
        s.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        seen.append(s);
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        const Reply r = answer(s);
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(r.delayMs, &server_, [this, guarded, r] {
            --inFlight;
            if (!guarded) return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n";
            for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it)
                head += it.key() + ": " + it.value() + "\r\n";
            head += "content-length: " + QByteArray::number(r.body.size()) + "\r\nconnection: close\r\n\r\n";
            guarded->write(head + r.body);
            guarded->disconnectFromHost();
        });
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

} // namespace vetra::test
