#include "VetraNative/Connections/LoopbackServer.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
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

namespace {

// A browser on a plain socket, for what QTcpSocket smooths over: a request sent in parts, a
// side closed early, a page taken in small reads.
struct RawBrowser {
    int fd = -1;
    // The listener closed the connection (an orderly end, not a reset).
    bool ended = false;
    bool reset = false;

    // `receiveBuffer` keeps the system's buffer for the page small, so the listener can only
    // hand it over in parts.
    explicit RawBrowser(quint16 port, int receiveBuffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // The system completes a connection to a listening port before the listener takes it.
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawBrowser() { close(); }
    RawBrowser(const RawBrowser&) = delete;
    RawBrowser& operator=(const RawBrowser&) = delete;

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Sends all of `bytes`, turning the loop while the listener makes room for them.
    void send(const QByteArray& bytes) {
        qsizetype sent = 0;
        ASSERT_TRUE(test::waitFor([&] {
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += qsizetype(n);
            }
            return true;
        }));
    }
    void shutWrite() { ::shutdown(fd, SHUT_WR); }
    // What arrives until the listener ends the connection, or by `ms`.
    QByteArray read(int ms = 5000) {
        QByteArray got;
        test::waitFor(
            [&] {
                char buffer[1024];
                while (true) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        got.append(buffer, qsizetype(n));
                        continue;
                    }
                    if (n == 0) ended = true;
                    if (n < 0 && errno != EAGAIN) reset = true;
                    return ended || reset;
                }
            },
            ms);
        return got;
    }
};

// The process's descriptors that are TCP sockets on `port` of this computer: the listener and
// the connections it took.
int socketsOnPort(quint16 port) {
    std::set<QByteArray> inodes;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return -1;
    table.readLine(); // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        bool ok = false;
        if (fields.size() >= 10 && fields[1].split(':').value(1).toUInt(&ok, 16) == port && ok)
            inodes.insert("socket:[" + fields[9] + "]");
    }
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(name));
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 && inodes.count(QByteArray(target)))
            ++count;
    }
    return count;
}

} // namespace

// The request line may come in as many parts as the browser likes; it is judged once whole.
TEST(LoopbackServer, ARequestInPartsIsReadWhole) {
    auto server = LoopbackServer::start("S1");
    Wait wait(*server, 30);
    RawBrowser browser(server->port());
    for (const char* part : {"GET /callb", "ack?state=S1&co", "de=slow HTTP/1.1\r"}) {
        browser.send(part);
        test::turnTheLoop();
        EXPECT_FALSE(wait.done) << part;
    }
    browser.send("\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(wait.settle());
    EXPECT_EQ(std::get<QString>(wait.outcome), "slow");
    server->conclude(std::nullopt);
    EXPECT_TRUE(browser.read().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(browser.ended);
}

// Only the first 16 KiB of a request are read: a longer one is judged on them, answered, and
// ended cleanly (what it sent beyond is taken and dropped, so the end is no reset).
TEST(LoopbackServer, ARequestPastTheLimitIsCutThere) {
    auto server = LoopbackServer::start("S1");
    Wait wait(*server, 30);
    RawBrowser flood(server->port());
    flood.send("GET /" + QByteArray(100000, 'x'));
    const QByteArray notFound = flood.read();
    EXPECT_TRUE(notFound.startsWith("HTTP/1.1 404 Not Found\r\n")) << notFound.left(100).constData();
    EXPECT_TRUE(flood.ended);
    EXPECT_FALSE(flood.reset);

    const QByteArray start = "GET /callback?state=S1&code=";
    RawBrowser longCode(server->port());
    longCode.send(start + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(wait.settle());
    const QString code = std::get<QString>(wait.outcome);
    EXPECT_EQ(code.size(), 16384 - start.size());
    EXPECT_EQ(code.count(QLatin1Char('a')), code.size());
    server->conclude(std::nullopt);
    EXPECT_TRUE(longCode.read().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(longCode.reset);
}

// A browser that closes its side before the request line is whole is judged on what it sent;
// one that sent nothing gets nothing and ends nothing.
TEST(LoopbackServer, ABrowserThatClosesEarlyIsJudgedOnWhatItSent) {
    auto server = LoopbackServer::start("S1");
    Wait wait(*server, 30);
    RawBrowser silent(server->port());
    silent.shutWrite();
    EXPECT_EQ(silent.read(), QByteArray());
    EXPECT_TRUE(silent.ended);
    RawBrowser icon(server->port());
    icon.send("GET /favicon.ico");
    icon.shutWrite();
    EXPECT_TRUE(icon.read().startsWith("HTTP/1.1 404 Not Found\r\n")); // it can still read
    EXPECT_TRUE(icon.ended);
    test::turnTheLoop();
    EXPECT_FALSE(wait.done);

    RawBrowser early(server->port());
    early.send("GET /callback?state=S1&code=early");
    early.shutWrite();
    ASSERT_TRUE(wait.settle());
    EXPECT_EQ(std::get<QString>(wait.outcome), "early");
    // Nobody waits for its page any more.
    EXPECT_EQ(early.read(), QByteArray());
    EXPECT_TRUE(early.ended);
    server->conclude(std::nullopt);
}

// A page larger than the system takes at once goes out in parts, whole, as the browser reads.
TEST(LoopbackServer, ALongPageIsWrittenWhole) {
    auto server = LoopbackServer::start("S1");
    Wait wait(*server, 30);
    RawBrowser browser(server->port(), 4096);
    browser.send(callback("state=S1&code=x"));
    ASSERT_TRUE(wait.settle());
    // Twice what the system may hold of a connection's outgoing bytes.
    QFile limits(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const qsizetype held = limits.readAll().simplified().split(' ').value(2).toLongLong();
    ASSERT_GT(held, 0);
    const QString reason(2 * held, QLatin1Char('r'));
    server->conclude(reason);
    const QByteArray page = browser.read(60000);
    EXPECT_EQ(page.size(), Loopback::failurePage(reason).size());
    EXPECT_TRUE(page == Loopback::failurePage(reason));
    EXPECT_TRUE(browser.ended);
}

// Every connection's descriptor is closed once it is over, and the listener's with it.
TEST(LoopbackServer, LeavesNoDescriptorOpen) {
    auto server = LoopbackServer::start("S1");
    const quint16 port = server->port();
    EXPECT_EQ(socketsOnPort(port), 1);
    {
        RawBrowser icon(port), silent(port), flood(port), gaveUp(port);
        icon.send("GET /favicon.ico HTTP/1.1\r\n\r\n");
        silent.shutWrite();
        flood.send("GET /" + QByteArray(40000, 'x'));
        gaveUp.send(callback("state=S1&code=x"));
        EXPECT_FALSE(icon.read().isEmpty());
        EXPECT_FALSE(flood.read().isEmpty());
        silent.read();
        gaveUp.close(); // before its page came
    }
    // What is over is closed while the listener lives on.
    EXPECT_TRUE(test::waitFor([&] { return socketsOnPort(port) == 1; })) << socketsOnPort(port);
    RawBrowser held(port), halfway(port);
    held.send(callback("state=S1&code=y"));
    halfway.send("GET /callback?sta");
    EXPECT_TRUE(test::waitFor([&] { return socketsOnPort(port) == 3; }));
    server.reset();
    EXPECT_EQ(socketsOnPort(port), 0);
    EXPECT_TRUE(held.read().contains("Pindle stopped the sign-in before it finished."));
}

namespace {
// Whether the listener has ended the connection (an orderly end or a reset), without waiting.
bool hungUp(RawBrowser& b) {
    char buffer[256];
    while (true) {
        const ssize_t n = ::recv(b.fd, buffer, sizeof buffer, 0);
        if (n > 0) continue;
        if (n == 0) b.ended = true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) b.reset = true;
        return b.ended || b.reset;
    }
}
} // namespace

// Callers that connect and say nothing hold neither descriptors nor the sign-in: past the cap
// the oldest silent one is hung up on, the browser's callback still comes through among them,
// and each silent one goes once its deadline has passed.
TEST(LoopbackServer, IdleCallersAreBoundedAndEachHasADeadline) {
    auto server = LoopbackServer::start("S1");
    const quint16 port = server->port();
    std::vector<std::unique_ptr<RawBrowser>> idle;
    for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<RawBrowser>(port));
    const auto ended = [&] {
        int n = 0;
        for (auto& b : idle) n += hungUp(*b);
        return n;
    };
    // The listener has taken them all, and hung up on those past the cap.
    EXPECT_TRUE(test::waitFor([&] { return ended() >= 200 - 16; })) << ended();
    EXPECT_LE(socketsOnPort(port), 1 + 16);

    Wait wait(*server, 600);
    RawBrowser browser(port);
    browser.send(callback("state=S1&code=the-code"));
    ASSERT_TRUE(wait.settle());
    ASSERT_TRUE(std::holds_alternative<QString>(wait.outcome));
    EXPECT_EQ(std::get<QString>(wait.outcome), "the-code");

    // Nobody keeps a silent connection open for the sign-in's ten minutes.
    EXPECT_TRUE(test::waitFor([&] { return ended() == 200; }, 60000)) << ended();
    server->conclude(std::nullopt);
    EXPECT_FALSE(browser.read().isEmpty());
}

// Callers that each send a line while the browser waits for the sign-in's page fill the cap
// with connections already answered: room is made among them, never by hanging up on the
// browser, which still gets its page once the sign-in ends.
TEST(LoopbackServer, AnsweredCallersNeverPushOutTheWaitingBrowser) {
    auto server = LoopbackServer::start("S1");
    const quint16 port = server->port();
    Wait wait(*server, 600);
    RawBrowser browser(port);
    browser.send(callback("state=S1&code=the-code"));
    ASSERT_TRUE(wait.settle());
    ASSERT_TRUE(std::holds_alternative<QString>(wait.outcome));
    // One after another, each answered before the next comes, and each left open.
    std::vector<std::unique_ptr<RawBrowser>> others;
    for (int i = 0; i < 40; ++i) {
        others.push_back(std::make_unique<RawBrowser>(port));
        others.back()->send("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_FALSE(others.back()->read().isEmpty()) << "caller " << i << " had no answer";
    }
    server->conclude(std::nullopt);
    EXPECT_FALSE(browser.read().isEmpty()) << "the waiting browser was hung up on";
}
