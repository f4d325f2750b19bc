#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <unistd.h>

namespace vetra::test {

// A small HTTP/1.1 server on 127.0.0.1 that answers every request through `answer` and closes
// the connection. Stands in for Google's token endpoint, Home Assistant and the like.
class LocalHTTP {
public:
    struct Seen {
        QByteArray method, path, body;
    };
    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    std::function<Reply(const Seen&)> answer = [](const Seen&) { return Reply{404, "text/plain", "no"}; };
    QList<Seen> seen;

    LocalHTTP() {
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

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length) return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        Seen s{first.value(0), first.value(1), buffer.mid(end + 4, length)};
        buffers_.remove(socket);
        seen.append(s);
        const Reply r = answer(s);
        const QByteArray reason = r.status == 200 ? "OK" : "Status";
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + " " + reason + "\r\ncontent-type: " +
                      r.contentType + "\r\ncontent-length: " + QByteArray::number(r.body.size()) +
                      "\r\nconnection: close\r\n\r\n" + r.body);
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// Catches what the process writes to standard error (where the log goes) while it lives.
class StderrCapture {
public:
    StderrCapture() {
        fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        ::dup2(fileno(file_), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray text() {
        restore();
        std::rewind(file_);
        QByteArray out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, qsizetype(n));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    FILE* file_ = nullptr;
};

} // namespace vetra::test
