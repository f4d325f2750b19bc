#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace vetra::test {

// A web server on 127.0.0.1 that answers every request badly, the way a broken or hostile
// service might. Whatever the path, the answer is the one `mode` names; `sent` counts the
// body bytes it got out before the client hung up, so a test can see that a client stopped
// reading at its cap instead of taking what it was given.
class HostileHTTP {
public:
    enum class Mode {
        slowHuge,     // says 1 GB, sends 256 KiB every 10 ms
        endless,      // chunked, never ends, 64 KiB a millisecond (a fast line)
        stall,        // the head and a few bytes, then nothing
        trickle,      // a byte every 50 ms, for ever
        redirectAway, // 307 to `elsewhere` (another port)
        redirectFile, // 302 to file:///etc/passwd
        badUTF8,      // 200, bytes that are no UTF-8
        deepNesting,  // 200, 10 MB of "[" (JSON nested past any parser's depth)
        wrongType,    // 200, an HTML page where JSON was asked for
        endlessHeader, // a status line, then one header line that never ends, 1 MiB at a time
        hugeHeader,    // a status line, then 1 KiB header lines without end, 64 KiB at a time
        headerTrickle, // a status line, then one header line a byte every 10 ms, for ever
    };
    Mode mode = Mode::endless;
    QString elsewhere;  // the redirect's target
    qint64 sent = 0;    // bytes that reached the socket, heads included, over all requests
    int requests = 0;   // requests seen
    QByteArray lastBody; // the last request's body
    QByteArray heads;    // every request's head, lower case, one after another

    HostileHTTP() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                // What reached the system's socket, not what was handed to the write call.
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this](qint64 n) { sent += n; });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    HostileHTTP(const HostileHTTP&) = delete;
    HostileHTTP& operator=(const HostileHTTP&) = delete;

    QString url(const QString& path = QString()) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + path;
    }

    static constexpr qint64 hugeLength = qint64(1) << 30;

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        qint64 length = 0;
        for (const QByteArray& line : buffer.left(end).split('\n')) {
            const QByteArray l = line.trimmed().toLower();
            if (l.startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length) return;
        lastBody = buffer.mid(end + 4, length);
        heads += buffer.left(end + 4).toLower();
        buffers_.remove(socket);
        ++requests;
        answer(socket);
    }

    void whole(QTcpSocket* socket, const QByteArray& status, const QByteArray& type, const QByteArray& body,
               const QByteArray& extra = QByteArray()) {
        QByteArray head = "HTTP/1.1 " + status + "\r\n";
        if (!type.isEmpty()) head += "Content-Type: " + type + "\r\n";
        head += extra + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + body);
        socket->disconnectFromHost();
    }

    // Writes `chunk` every `ms` for as long as the client stays.
    void pour(QTcpSocket* socket, const QByteArray& chunk, int ms, qint64 total) {
        auto* timer = new QTimer(socket);
        auto written = std::make_shared<qint64>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, chunk, total, written] {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            // Only as far ahead of the client as a socket buffer: what is counted is what it took.
            if (socket->bytesToWrite() > 4 * chunk.size()) return;
            QByteArray piece = chunk;
            if (total > 0 && *written + piece.size() > total) piece.truncate(total - *written);
            if (socket->write(piece) < 0) {
                timer->stop();
                return;
            }
            *written += piece.size();
            if (total > 0 && *written >= total) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(ms);
    }

    void answer(QTcpSocket* socket) {
        switch (mode) {
        case Mode::slowHuge:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(hugeLength) + "\r\nConnection: close\r\n\r\n");
            pour(socket, QByteArray(256 * 1024, ' '), 10, hugeLength);
            return;
        case Mode::endless: {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                          "Connection: close\r\n\r\n");
            const QByteArray data(64 * 1024, '[');
            pour(socket, QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n", 1, 0);
            return;
        }
        case Mode::stall:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":");
            return;
        case Mode::trickle:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
            pour(socket, QByteArray(" "), 50, 100000);
            return;
        case Mode::redirectAway:
            whole(socket, "307 Temporary Redirect", QByteArray(), QByteArray(), "Location: " + elsewhere.toUtf8() + "\r\n");
            return;
        case Mode::redirectFile:
            whole(socket, "302 Found", QByteArray(), QByteArray(), "Location: file:///etc/passwd\r\n");
            return;
        case Mode::badUTF8:
            whole(socket, "200 OK", "application/json; charset=utf-8", QByteArray("{\"name\":\"\xff\xfe\xc3\x28\"}"));
            return;
        case Mode::deepNesting:
            whole(socket, "200 OK", "application/json", QByteArray(10 * 1000 * 1000, '['));
            return;
        case Mode::wrongType:
            whole(socket, "200 OK", "text/html", QByteArray("<html><body>Sign in to continue</body></html>"));
            return;
        case Mode::endlessHeader:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Big: ");
            pour(socket, QByteArray(1 << 20, 'a'), 1, 0);
            return;
        case Mode::hugeHeader: {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
            QByteArray lines;
            for (int i = 0; i < 64; ++i)
                lines += "X-Pad: " + QByteArray(1015, 'p') + "\r\n";
            pour(socket, lines, 1, 0);
            return;
        }
        case Mode::headerTrickle:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Slow: ");
            pour(socket, QByteArray("a"), 10, 0);
            return;
        }
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

} // namespace vetra::test
