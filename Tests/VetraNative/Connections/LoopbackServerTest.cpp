#include "VetraNative/Connections/LoopbackServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <variant>

using namespace vetra;

namespace {

// Sends raw bytes to the listener like a browser would and returns what came back before the
// listener closed the connection. The listener runs on this thread, so the client does too.
QByteArray ask(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QElapsedTimer clock;
    clock.start();
    bool sent = false;
    QByteArray got;
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
            if (request.isEmpty())
                socket.disconnectFromHost();
            else
                socket.write(request);
            sent = true;
        }
        got += socket.readAll();
        if (sent && socket.state() == QAbstractSocket::UnconnectedState) break;
    }
    return got + socket.readAll();
}

QByteArray callback(const QByteArray& query) {
    return "GET /callback?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Runs the wait as its own task and keeps what it ended with.
struct Wait {
    bool done = false;
    std::variant<std::monostate, QString, GmailError, LoopbackFailure> outcome;
    QCoro::Task<void> task;

    Wait(LoopbackServer& server, double seconds) : task(run(this, server, seconds)) {}
    static QCoro::Task<void> run(Wait* self, LoopbackServer& server, double seconds) {
        try {
            self->outcome = co_await server.waitForCode(seconds);
        } catch (const GmailError& e) {
            self->outcome = e;
        } catch (const LoopbackFailure& e) {
            self->outcome = e;
        }
        self->done = true;
    }
    bool settle(int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done;
    }
};

} // namespace

TEST(LoopbackServer, OnlyTheRightCallbackEndsTheWait) {
    auto server = LoopbackServer::start("S1");
    ASSERT_GT(server->port(), 0);
    Wait wait(*server, 30);

    const QByteArray icon = ask(server->port(), "GET /favicon.ico HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(icon.startsWith("HTTP/1.1 404 Not Found\r\n")) << icon.constData();
    EXPECT_TRUE(icon.endsWith("\r\n\r\nnot found"));
    const QByteArray forged = ask(server->port(), callback("state=S2&code=stolen"));
    EXPECT_TRUE(forged.startsWith("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(forged.contains("State mismatch. Nothing was authorised. You can close this tab."));
    EXPECT_TRUE(ask(server->port(), QByteArray()).isEmpty()); // nothing sent, nothing answered
    QCoreApplication::processEvents();
    EXPECT_FALSE(wait.done);

    const QByteArray good = ask(server->port(), callback("state=S1&code=4%2F0AbC&scope=x"));
    EXPECT_TRUE(good.startsWith("HTTP/1.1 200 OK\r\ncontent-type: text/html; charset=utf-8\r\n"))
        << good.constData();
    EXPECT_TRUE(good.contains("Pindle is connected. You can close this tab."));
    ASSERT_TRUE(wait.settle());
    EXPECT_EQ(std::get<QString>(wait.outcome), "4/0AbC");

    // A repeated callback is still answered but changes nothing.
    EXPECT_TRUE(ask(server->port(), callback("state=S1&code=again")).startsWith("HTTP/1.1 200 OK"));
    server->stop();
}

TEST(LoopbackServer, AnEarlyCallbackIsKeptForTheWait) {
    auto server = LoopbackServer::start("S1");
    EXPECT_TRUE(ask(server->port(), callback("state=S1&code=first")).startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(ask(server->port(), callback("state=S1&code=second")).startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(ask(server->port(), callback("state=S3&code=forged")).startsWith("HTTP/1.1 400"));
    Wait wait(*server, 30);
    ASSERT_TRUE(wait.settle(100));
    EXPECT_EQ(std::get<QString>(wait.outcome), "second");
}

TEST(LoopbackServer, RefusalTimeOutAndStopFailTheWait) {
    {
        auto server = LoopbackServer::start("S1");
        Wait wait(*server, 30);
        const QByteArray page = ask(server->port(), callback("state=S1&error=access_denied"));
        EXPECT_TRUE(
            page.contains("Google returned: you declined the consent screen. You can close this tab."));
        ASSERT_TRUE(wait.settle());
        EXPECT_EQ(std::get<GmailError>(wait.outcome),
                  GmailError(GmailFailureKind::not_connected, QString("you declined the consent screen")));
    }
    {
        auto server = LoopbackServer::start("S1");
        Wait wait(*server, 0.2);
        ASSERT_TRUE(wait.settle());
        EXPECT_EQ(
            std::get<GmailError>(wait.outcome),
            GmailError(GmailFailureKind::not_connected, QString("the consent page was never finished")));
    }
    {
        auto server = LoopbackServer::start("S1");
        Wait wait(*server, 30);
        server->stop();
        ASSERT_TRUE(wait.settle());
        EXPECT_EQ(std::get<GmailError>(wait.outcome),
                  GmailError(GmailFailureKind::not_connected, QString("consent was cancelled")));
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, server->port());
        EXPECT_FALSE(late.waitForConnected(500)); // the port is closed
    }
    {
        auto server = LoopbackServer::start("S1");
        Wait wait(*server, 30);
        ask(server->port(), callback("state=S1&code="));
        ASSERT_TRUE(wait.settle());
        EXPECT_EQ(std::get<LoopbackFailure>(wait.outcome).message(), "oauth callback had no code");
    }
}
