#include "VetraNative/Connections/LoopbackServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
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

// A browser tab that sent its request and waits for the page, which may come later.
struct Tab {
    QTcpSocket socket;
    QByteArray got;
    bool closed = false;
    Tab(quint16 port, const QByteArray& request) {
        QObject::connect(&socket, &QTcpSocket::connected, &socket,
                         [this, request] { socket.write(request); });
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { got += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // What came back once the listener closed the connection, or by then.
    QByteArray page(int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!closed && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return got + socket.readAll();
    }
};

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

    Tab good(server->port(), callback("state=S1&code=4%2F0AbC&scope=x"));
    ASSERT_TRUE(wait.settle());
    EXPECT_EQ(std::get<QString>(wait.outcome), "4/0AbC");
    // The code is not traded yet, so the browser has no page yet.
    EXPECT_EQ(good.page(200), QByteArray());
    EXPECT_FALSE(good.closed);
    server->conclude(std::nullopt);
    const QByteArray page = good.page();
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\ncontent-type: text/html; charset=utf-8\r\n"))
        << page.constData();
    EXPECT_TRUE(page.contains("Pindle is connected. You can close this tab."));

    // A repeated callback is still answered but changes nothing.
    EXPECT_TRUE(ask(server->port(), callback("state=S1&code=again")).startsWith("HTTP/1.1 200 OK"));
    server->stop();
}

// A code that could not be traded: the browser shows why, never "connected"; a listener that
// stops first tells a waiting browser the sign-in did not finish.
TEST(LoopbackServer, AFailedExchangeOrAStopShowsAFailurePage) {
    {
        auto server = LoopbackServer::start("S1");
        Wait wait(*server, 30);
        Tab tab(server->port(), callback("state=S1&code=x"));
        ASSERT_TRUE(wait.settle());
        server->conclude(QString("Google access was withdrawn. Connect again to restore it."));
        const QByteArray page = tab.page();
        EXPECT_TRUE(page.startsWith("HTTP/1.1 400 Bad Request\r\n")) << page.constData();
        EXPECT_TRUE(
            page.contains("Pindle could not finish signing in. Google access was withdrawn. Connect again to "
                          "restore it. Nothing was connected."))
            << page.constData();
        EXPECT_FALSE(page.contains("Pindle is connected"));
        // Later callbacks of this sign-in get the same failure at once.
        EXPECT_TRUE(
            ask(server->port(), callback("state=S1&code=y")).contains("Pindle could not finish signing in."));
        server->stop();
    }
    {
        auto server = LoopbackServer::start("S1");
        Tab tab(server->port(), callback("state=S1&code=x"));
        EXPECT_EQ(tab.page(200), QByteArray());
        server->stop();
        const QByteArray page = tab.page();
        EXPECT_TRUE(page.contains("Pindle stopped the sign-in before it finished. Nothing was connected."))
            << page.constData();
    }
}

TEST(LoopbackServer, AnEarlyCallbackIsKeptForTheWait) {
    auto server = LoopbackServer::start("S1");
    Tab first(server->port(), callback("state=S1&code=first"));
    first.page(200);
    Tab second(server->port(), callback("state=S1&code=second"));
    second.page(200);
    EXPECT_TRUE(ask(server->port(), callback("state=S3&code=forged")).startsWith("HTTP/1.1 400"));
    Wait wait(*server, 30);
    ASSERT_TRUE(wait.settle(100));
    EXPECT_EQ(std::get<QString>(wait.outcome), "second");
    server->conclude(std::nullopt);
    EXPECT_TRUE(first.page().startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(second.page().startsWith("HTTP/1.1 200 OK"));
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

// The redirect catcher listens on 127.0.0.1 and nowhere else: the machine's other addresses,
// the rest of the loopback range and IPv6's loopback reach nothing.
TEST(LoopbackServer, ListensOn127001Only) {
    auto server = LoopbackServer::start("S1");
    QList<QHostAddress> others{QHostAddress(QStringLiteral("127.0.0.2")),
                               QHostAddress(QHostAddress::LocalHostIPv6)};
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) others.append(a);
    for (const QHostAddress& other : others) {
        QTcpSocket socket;
        socket.connectToHost(other, server->port());
        EXPECT_FALSE(socket.waitForConnected(1000)) << other.toString().toStdString();
    }
    QTcpSocket loopback;
    loopback.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), server->port());
    EXPECT_TRUE(loopback.waitForConnected(1000));
}
