#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/Support/SystemProxy.h"
#include "Support/EventLoop.h"
#include "Support/LocalHTTP.h"
#include "Support/ProxyEnvironment.h"
#include "Support/SelfSigned.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <QCoroTask>
#include <variant>

using namespace vetra;

namespace {

struct SeenRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// A small HTTP/1.1 server on 127.0.0.1 for the client to talk to. Every answer closes the
// connection, except "/silent", which never answers.
class LocalServer {
public:
    LocalServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

    QList<SeenRequest> seen;

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        SeenRequest r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < end + 4 + length) return;
        r.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        seen.append(r);
        if (r.path == "/silent") return;
        if (r.path == "/trickle") {
            trickle(socket);
            return;
        }
        socket->write(answer(r));
        socket->disconnectFromHost();
    }

    // Headers at once, then one byte every 100 ms for 600 ms.
    void trickle(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent] {
            socket->write("x");
            if (++*sent == 6) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(100);
    }

    QByteArray answer(const SeenRequest& r) {
        QByteArray status = "200 OK";
        QByteArray headers;
        QByteArray body;
        if (r.path == "/missing") {
            status = "404 Not Found";
            body = "no such thing";
        } else if (r.path == "/broken") {
            status = "500 Internal Server Error";
            body = R"({"error":"boom"})";
            headers = "Content-Type: application/json\r\n";
        } else if (r.path == "/echo") {
            body = r.method + " " + r.body;
            headers = "Content-Type: text/plain\r\nX-Mixed-Case: Yes\r\n";
        } else if (r.path == "/cookie") {
            headers = "Set-Cookie: session=secret; Path=/\r\n";
            body = "set";
        } else if (r.path == "/cached") {
            headers =
                "Cache-Control: public, max-age=3600\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n";
            body = QByteArray::number(++cachedHits_);
        } else if (r.path == "/garbled") {
            headers = "Content-Encoding: gzip\r\n";
            body = "this is not gzip";
        } else if (r.path == "/to-file") {
            status = "302 Found";
            headers = "Location: file:///etc/passwd\r\n";
        } else if (r.path == "/empty") {
            status = "204 No Content";
        }
        return "HTTP/1.1 " + status + "\r\n" + headers +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    int cachedHits_ = 0;
};

using Outcome = std::variant<HTTPResponse, HTTPTransportError>;

// QCoro::waitFor never returns when the awaited task throws, so the error is caught inside.
QCoro::Task<Outcome> attempt(HTTPClient& client, HTTPRequest request) {
    try {
        co_return co_await client.send(std::move(request));
    } catch (const HTTPTransportError& e) {
        co_return e;
    }
}

HTTPResponse send(HTTPClient& client, const HTTPRequest& request) {
    Outcome outcome = QCoro::waitFor(attempt(client, request));
    if (auto* error = std::get_if<HTTPTransportError>(&outcome)) {
        ADD_FAILURE() << "transport error " << error->what();
        return {};
    }
    return std::get<HTTPResponse>(outcome);
}

HTTPResponse get(HTTPClient& client, const QString& url) {
    return send(client, HTTPRequest{"GET", url, {}, std::nullopt, 10});
}

HTTPTransportError failure(HTTPClient& client, const HTTPRequest& request) {
    Outcome outcome = QCoro::waitFor(attempt(client, request));
    if (auto* error = std::get_if<HTTPTransportError>(&outcome)) return *error;
    ADD_FAILURE() << "no transport error for " << request.url.toStdString();
    return HTTPTransportError(QString());
}

} // namespace

class NetworkHTTPTest : public ::testing::Test {
protected:
    LocalServer server;
    NetworkHTTP client;
};

TEST_F(NetworkHTTPTest, SendsMethodHeadersAndBody) {
    const auto r = send(client, HTTPRequest::json("PUT", server.url("/echo"), {{"X-Token", "abc"}},
                                                  JSONValue::object({{"a", 1}}), 10));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.text(), R"(PUT {"a":1})");
    ASSERT_EQ(server.seen.size(), 1);
    EXPECT_EQ(server.seen[0].headers.value("x-token"), "abc");
    EXPECT_EQ(server.seen[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(server.seen[0].body, R"({"a":1})");
}

// The resident kilobytes of libcurl's code and constant data in this process: its mappings
// that hold only the file's own bytes (the loader's relocated tables are copies, kept).
long curlResidentKiB() {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return -1;
    long kib = 0, rss = 0, anonymous = 0;
    bool curl = false;
    const auto close = [&] {
        if (curl && anonymous == 0) kib += rss;
        rss = anonymous = 0;
    };
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QByteArray head = line.left(line.indexOf(' '));
        const long value = line.mid(head.size()).trimmed().split(' ').value(0).toLong();
        if (head.contains('-') && !head.endsWith(':')) {
            close();
            curl = line.contains("libcurl.so");
        } else if (head == "Rss:") {
            rss = value;
        } else if (head == "Anonymous:") {
            anonymous = value;
        }
    }
    close();
    return kib;
}

// Once the exchanges are over for a while, libcurl's pages leave the resident set, and the
// next request reads them back from the file cache and is answered as before.
TEST_F(NetworkHTTPTest, AnIdleClientLetsTheWebLibrariesPagesGo) {
    NetworkHTTP::setRestForTesting(3600 * 1000);
    EXPECT_EQ(get(client, server.url("/echo")).text(), "GET ");
    ASSERT_GT(curlResidentKiB(), 0) << "libcurl read as the exchange ran";
    NetworkHTTP::setRestForTesting(20);
    EXPECT_EQ(get(client, server.url("/echo")).text(), "GET ");
    EXPECT_TRUE(vetra::test::waitFor([] { return curlResidentKiB() == 0; })) << curlResidentKiB() << " KiB";
    EXPECT_EQ(get(client, server.url("/echo")).text(), "GET ");
    NetworkHTTP::setRestForTesting(10000);
}

TEST_F(NetworkHTTPTest, HeaderNamesAreLowerCase) {
    const auto r = get(client, server.url("/echo"));
    EXPECT_EQ(r.headers.value("content-type"), "text/plain");
    EXPECT_EQ(r.headers.value("x-mixed-case"), "Yes");
    EXPECT_FALSE(r.headers.contains("Content-Type"));
    EXPECT_EQ(r.header("CONTENT-TYPE"), "text/plain");
}

TEST_F(NetworkHTTPTest, ErrorStatusesAreResponses) {
    const auto missing = get(client, server.url("/missing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.text(), "no such thing");
    const auto broken = get(client, server.url("/broken"));
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.json(), JSONValue::object({{"error", "boom"}}));
    EXPECT_EQ(broken.header("content-type"), "application/json");
    const auto empty = get(client, server.url("/empty"));
    EXPECT_EQ(empty.status, 204);
    EXPECT_TRUE(empty.body.isEmpty());
}

TEST_F(NetworkHTTPTest, NoCookiesAreKeptOrSent) {
    EXPECT_EQ(get(client, server.url("/cookie")).text(), "set");
    get(client, server.url("/echo"));
    ASSERT_EQ(server.seen.size(), 2);
    EXPECT_FALSE(server.seen[1].headers.contains("cookie"));
}

TEST_F(NetworkHTTPTest, RepeatedGetsAreNeverServedFromACache) {
    EXPECT_EQ(get(client, server.url("/cached")).text(), "1");
    EXPECT_EQ(get(client, server.url("/cached")).text(), "2");
    EXPECT_EQ(server.seen.size(), 2);
    EXPECT_FALSE(server.seen[1].headers.contains("if-modified-since"));
}

TEST_F(NetworkHTTPTest, SilentServerTimesOut) {
    const auto e = failure(client, HTTPRequest{"GET", server.url("/silent"), {}, std::nullopt, 0.3});
    EXPECT_EQ(e.message(), "The request timed out.");
    EXPECT_EQ(e.code(), QString::number(int(QNetworkReply::TimeoutError)));
}

TEST_F(NetworkHTTPTest, TimeOutIsAnIdleLimit) {
    // The whole answer takes twice the time-out, but something arrives well within it.
    const auto r = send(client, HTTPRequest{"GET", server.url("/trickle"), {}, std::nullopt, 0.3});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "xxxxxx");
}

TEST_F(NetworkHTTPTest, AFailureAfterAStatusBelow400IsNoAnswer) {
    // The status line arrived, but what follows could not be taken: a body that does not
    // decode, a redirect to a scheme that is not sent.
    for (const char* path : {"/garbled", "/to-file"}) {
        const auto e = failure(client, HTTPRequest{"GET", server.url(path), {}, std::nullopt, 5});
        EXPECT_FALSE(e.message().isEmpty()) << path;
        EXPECT_TRUE(e.code()) << path;
    }
}

TEST_F(NetworkHTTPTest, ConnectionRefused) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const auto e = failure(
        client, HTTPRequest{"GET", QStringLiteral("http://127.0.0.1:%1/").arg(port), {}, std::nullopt, 5});
    EXPECT_EQ(e.message(), "Could not connect to the server.");
    EXPECT_EQ(e.code(), QString::number(int(QNetworkReply::ConnectionRefusedError)));
}

TEST_F(NetworkHTTPTest, BadAndUnsupportedUrlsSendNothing) {
    const auto empty = failure(client, HTTPRequest{"GET", "", {}, std::nullopt, 5});
    EXPECT_EQ(empty.message(), "Bad URL: ");
    EXPECT_FALSE(empty.code());
    const auto file = failure(client, HTTPRequest{"GET", "file:///etc/passwd", {}, std::nullopt, 5});
    EXPECT_EQ(file.message(), "Unsupported URL: file:///etc/passwd");
    EXPECT_TRUE(server.seen.isEmpty());
}

TEST_F(NetworkHTTPTest, SendsFromAnotherThread) {
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    std::optional<Outcome> outcome;
    QThread* answeredOn = nullptr;
    QMetaObject::invokeMethod(&context, [&] {
        QCoro::connect(attempt(client, HTTPRequest{"GET", server.url("/echo"), {}, std::nullopt, 10}),
                       &context, [&](Outcome result) {
                           answeredOn = QThread::currentThread();
                           outcome = std::move(result);
                       });
    });
    QElapsedTimer clock;
    clock.start();
    while (!outcome && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.quit();
    worker.wait();
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(*outcome));
    EXPECT_EQ(std::get<HTTPResponse>(*outcome).text(), "GET ");
    EXPECT_EQ(answeredOn, &worker);
}

// The proxy is the one the desktop's settings choose for the address (here the environment's,
// as libproxy reads it): a name no_proxy lists is looked up and reached itself, and this
// computer is always reached directly. Without libproxy, libcurl reads the same variables.
TEST_F(NetworkHTTPTest, GoesThroughTheProxyTheSystemChooses) {
    const QByteArray viaServer = "http://127.0.0.1:" + QByteArray::number(QUrl(server.url("/")).port());
    test::ProxyEnvironment env{{"http_proxy", viaServer}, {"no_proxy", "direct.invalid"}};
    SystemProxy withLibproxy;
    SystemProxy without(QByteArrayLiteral("libproxy-not-there.so.1"));
    for (SystemProxy* proxies : {&withLibproxy, &without}) {
        const bool libproxy = proxies == &withLibproxy;
        server.seen.clear();
        NetworkHTTP viaSettings(*proxies);
        const HTTPResponse viaProxy =
            send(viaSettings, HTTPRequest{"GET", "http://hub.invalid/echo", {}, std::nullopt, 5});
        EXPECT_EQ(viaProxy.status, 200) << libproxy;
        ASSERT_EQ(server.seen.size(), 1) << libproxy;
        EXPECT_EQ(server.seen[0].path, "http://hub.invalid/echo") << libproxy;
        EXPECT_EQ(server.seen[0].headers.value("host"), "hub.invalid") << libproxy;
        const auto direct =
            failure(viaSettings, HTTPRequest{"GET", "http://direct.invalid/echo", {}, std::nullopt, 5});
        EXPECT_EQ(direct.code(), transportCode(TransportError::hostNotFound)) << libproxy;
        EXPECT_EQ(get(viaSettings, server.url("/echo")).text(), "GET ") << libproxy;
        EXPECT_EQ(server.seen.last().path, "/echo") << libproxy;
        EXPECT_EQ(server.seen.size(), 2) << libproxy;
    }
}

// The codes a failure carries are Qt's network error numbers, which saved state and callers
// compare.
TEST(NetworkHTTPCodes, AreQtsNetworkErrorNumbers) {
    const struct {
        TransportError ours;
        QNetworkReply::NetworkError qts;
    } cases[] = {
        {TransportError::connectionRefused, QNetworkReply::ConnectionRefusedError},
        {TransportError::remoteHostClosed, QNetworkReply::RemoteHostClosedError},
        {TransportError::hostNotFound, QNetworkReply::HostNotFoundError},
        {TransportError::timeout, QNetworkReply::TimeoutError},
        {TransportError::operationCanceled, QNetworkReply::OperationCanceledError},
        {TransportError::sslHandshakeFailed, QNetworkReply::SslHandshakeFailedError},
        {TransportError::tooManyRedirects, QNetworkReply::TooManyRedirectsError},
        {TransportError::insecureRedirect, QNetworkReply::InsecureRedirectError},
        {TransportError::unknownNetwork, QNetworkReply::UnknownNetworkError},
        {TransportError::proxyConnectionRefused, QNetworkReply::ProxyConnectionRefusedError},
        {TransportError::proxyNotFound, QNetworkReply::ProxyNotFoundError},
        {TransportError::protocolUnknown, QNetworkReply::ProtocolUnknownError},
        {TransportError::protocolFailure, QNetworkReply::ProtocolFailure},
    };
    for (const auto& c : cases) EXPECT_EQ(transportCode(c.ours), QString::number(int(c.qts)));
}

TEST(NetworkHTTPShared, IsOneClient) { EXPECT_EQ(&NetworkHTTP::shared(), &NetworkHTTP::shared()); }

TEST_F(NetworkHTTPTest, HeadersWithLineBreaksSendNothing) {
    const QMap<QString, QString> cases[] = {
        {{"X-Token", "abc\r\nX-Injected: yes"}},
        {{"X-Token", "abc\nX-Injected: yes"}},
        {{"X-Token", "abc\r"}},
        {{"X-Token\r\nX-Injected", "yes"}},
        {{"X-Token: 1\r\nX-Injected", "yes"}},
    };
    for (const auto& headers : cases) {
        const auto e = failure(client, HTTPRequest{"GET", server.url("/echo"), headers, std::nullopt, 5});
        EXPECT_TRUE(e.message().startsWith("Bad header")) << e.what();
        EXPECT_FALSE(e.message().contains("abc")) << e.what();
    }
    EXPECT_TRUE(server.seen.isEmpty());
}

TEST_F(NetworkHTTPTest, ARequestOutlivesItsClient) {
    auto own = std::make_unique<NetworkHTTP>();
    QObject context;
    std::optional<Outcome> outcome;
    QCoro::connect(attempt(*own, HTTPRequest{"GET", server.url("/trickle"), {}, std::nullopt, 5}), &context,
                   [&](Outcome result) { outcome = std::move(result); });
    QElapsedTimer clock;
    clock.start();
    while (server.seen.isEmpty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(server.seen.isEmpty());
    own.reset();
    while (!outcome && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<HTTPResponse>(*outcome));
    EXPECT_EQ(std::get<HTTPResponse>(*outcome).body, "xxxxxx");
}

namespace {
// Two servers of different origins: the first sends every request on to the second.
struct RedirectRig {
    test::LocalHTTP first, second;
    int status = 302;
    explicit RedirectRig(const QString& path = "/next") {
        first.answer = [this, path](const test::LocalHTTP::Seen& seen) {
            if (seen.path == "/same") return test::LocalHTTP::Reply{200, "same"};
            test::LocalHTTP::Reply r{status, ""};
            r.headers.insert("location", (path.startsWith('/') ? second.url(path) : path).toUtf8());
            return r;
        };
        second.answer = [](const test::LocalHTTP::Seen&) { return test::LocalHTTP::Reply{200, "there"}; };
    }
};
const QMap<QString, QString> secretHeaders{{"Authorization", "Bearer hub-token"},
                                           {"x-api-key", "sk-secret"},
                                           {"Cookie", "a=b"},
                                           {"Accept", "application/json"},
                                           {"User-Agent", "Pindle"}};
} // namespace

TEST(NetworkHTTPRedirect, CarriesNoCredentialsToAnotherOrigin) {
    // Two ports of 127.0.0.1 are two origins.
    for (int status : {301, 302, 303, 307, 308}) {
        RedirectRig rig;
        rig.status = status;
        NetworkHTTP client;
        const HTTPResponse r = send(client, HTTPRequest{"GET", rig.first.url("/start"), secretHeaders, std::nullopt, 5});
        EXPECT_EQ(r.text(), "there") << status;
        ASSERT_EQ(rig.second.seen.size(), 1) << status;
        const auto& headers = rig.second.seen[0].headers;
        EXPECT_FALSE(headers.contains("authorization")) << status;
        EXPECT_FALSE(headers.contains("x-api-key")) << status;
        EXPECT_FALSE(headers.contains("cookie")) << status;
        EXPECT_EQ(headers.value("accept"), "application/json") << status;
        EXPECT_EQ(headers.value("user-agent"), "Pindle") << status;
        EXPECT_EQ(rig.first.seen[0].headers.value("authorization"), "Bearer hub-token") << status;
    }
}

TEST(NetworkHTTPRedirect, KeepsCredentialsOnTheSameOriginAndTheMethodRules) {
    test::LocalHTTP server;
    int hops = 0;
    server.answer = [&](const test::LocalHTTP::Seen& seen) {
        if (seen.path == "/end") return test::LocalHTTP::Reply{200, seen.method + " " + seen.body};
        test::LocalHTTP::Reply r{seen.path == "/303" ? 303 : 307, ""};
        r.headers.insert("location", "/end");
        ++hops;
        return r;
    };
    NetworkHTTP client;
    const HTTPResponse kept = send(client, HTTPRequest{"POST", server.url("/307"), secretHeaders, QByteArray("body"), 5});
    EXPECT_EQ(kept.text(), "POST body");
    EXPECT_EQ(server.seen.last().headers.value("authorization"), "Bearer hub-token");
    const HTTPResponse changed = send(client, HTTPRequest{"POST", server.url("/303"), secretHeaders, QByteArray("body"), 5});
    EXPECT_EQ(changed.text(), "GET ");
    EXPECT_EQ(hops, 2);
}

TEST(NetworkHTTPRedirect, RefusesLoopsDowngradesAndOtherSchemes) {
    test::LocalHTTP loop;
    loop.answer = [](const test::LocalHTTP::Seen&) {
        test::LocalHTTP::Reply r{302, ""};
        r.headers.insert("location", "/again");
        return r;
    };
    NetworkHTTP client;
    EXPECT_EQ(failure(client, HTTPRequest{"GET", loop.url("/again"), {}, std::nullopt, 5}).code(),
              QString::number(int(QNetworkReply::TooManyRedirectsError)));
    EXPECT_EQ(loop.seen.size(), NetworkHTTP::maxRedirects + 1);

    EXPECT_THROW(NetworkHTTP::redirected(HTTPRequest{"GET", "https://hub.example/a", secretHeaders, std::nullopt, 5},
                                            HTTPResponse{302, {}, {{"location", "http://hub.example/b"}}}),
                 HTTPTransportError);
    EXPECT_FALSE(NetworkHTTP::redirected(HTTPRequest{"GET", "https://hub.example/a", {}, std::nullopt, 5},
                                            HTTPResponse{200, {}, {{"location", "https://x.example/"}}}));
}

TEST(NetworkHTTPPin, ASelfSignedServerOnlyWithItsPin) {
    const test::SelfSigned cert;
    ASSERT_TRUE(cert.ok());
    test::LocalHTTP server(cert.serverConfiguration());
    server.answer = [](const test::LocalHTTP::Seen&) { return test::LocalHTTP::Reply{200, "secure"}; };
    NetworkHTTP client;
    HTTPRequest request{"GET", server.url("/api/states"), {{"Authorization", "Bearer t"}}, std::nullopt, 5};

    const HTTPTransportError refused = failure(client, request);
    EXPECT_EQ(refused.code(), QString::number(int(QNetworkReply::SslHandshakeFailedError)));
    EXPECT_EQ(refused.certificate(), cert.sha256());
    EXPECT_TRUE(server.seen.isEmpty());

    request.pinnedCertificate = cert.sha256();
    EXPECT_EQ(send(client, request).text(), "secure");
    ASSERT_EQ(server.seen.size(), 1);

    QByteArray other = cert.sha256();
    other[0] = char(other[0] ^ 1);
    request.pinnedCertificate = other;
    const HTTPTransportError mismatch = failure(client, request);
    EXPECT_EQ(mismatch.message(), "The server's certificate is not the one pinned for it.");
    EXPECT_EQ(server.seen.size(), 1); // nothing was sent to it
}
