#include "VetraNative/Support/SystemProxy.h"
#include "Support/EventLoop.h"
#include "Support/ProxyEnvironment.h"

#include <gtest/gtest.h>
#include <QUrl>

#include <ostream>

using namespace vetra;
using ProxyRoute = SystemProxy::Route;
using ProxyKind = SystemProxy::Route::Kind;

namespace vetra {
void PrintTo(const SystemProxy::Route& r, std::ostream* out) {
    const char* kinds[] = {"direct", "proxy", "libcurl"};
    *out << kinds[int(r.kind)] << " \"" << r.proxy.constData() << "\" user \"" << r.user.constData()
         << "\" password \"" << r.password.constData() << '"';
}
} // namespace vetra

namespace {

ProxyRoute through(QByteArray address, QByteArray user = {}, QByteArray password = {}) {
    return ProxyRoute{ProxyKind::proxy, std::move(address), std::move(user), std::move(password)};
}

} // namespace

// The proxy variables as libproxy reads them: the scheme's own proxy, with its user and
// password, and none for the names and networks no_proxy lists; this computer is never
// reached through a proxy.
TEST(SystemProxy, TheEnvironmentsProxiesAndTheirExceptions) {
    test::ProxyEnvironment env{{"http_proxy", "http://proxy.test:3128"},
                               {"https_proxy", "http://corp%40user:p%3Ass@[fd00::5]:8443"},
                               {"no_proxy", "skip.test,.inner.test,10.0.0.0/8"}};
    SystemProxy proxies;
    const struct {
        const char* url;
        ProxyRoute route;
    } cases[] = {
        {"http://example.test/a?b=c", through("http://proxy.test:3128")},
        {"https://example.test/", through("http://[fd00::5]:8443", "corp@user", "p:ss")},
        {"http://skip.test/", {}},
        {"http://host.inner.test:8080/", {}},
        {"http://10.1.2.3/", {}},
        {"http://a.skip.test/", through("http://proxy.test:3128")}, // "skip.test" is that name only
        {"http://127.0.0.1:8123/", {}},
        {"http://127.9.9.9/", {}},
        {"http://[::1]:8123/", {}},
        {"http://localhost:8123/", {}},
        {"http://localhost.localdomain/", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proxies.routeTo(QUrl(QString::fromLatin1(c.url))), c.route) << c.url;

    // The settings are read afresh for every address.
    test::ScopedEnv changed("http_proxy", QByteArray("socks5://socks.test:1080"));
    EXPECT_EQ(proxies.routeTo(QUrl("http://example.test/")), through("socks5h://socks.test:1080"));
    test::ScopedEnv none("http_proxy", std::nullopt);
    EXPECT_EQ(proxies.routeTo(QUrl("http://example.test/")), ProxyRoute{});
}

// Without libproxy the system cannot say, so libcurl reads the environment itself; that is
// logged once. This computer still goes direct.
TEST(SystemProxy, WithoutLibproxyLibcurlChooses) {
    test::ProxyEnvironment env{{"http_proxy", "http://proxy.test:3128"}};
    test::CapturedLog log;
    SystemProxy proxies(QByteArrayLiteral("libproxy-not-there.so.1"));
    EXPECT_EQ(proxies.routeTo(QUrl("http://example.test/")).kind, ProxyKind::libcurl);
    EXPECT_EQ(proxies.routeTo(QUrl("https://other.test/")).kind, ProxyKind::libcurl);
    EXPECT_EQ(proxies.routeTo(QUrl("http://127.0.0.1:8123/")), ProxyRoute{});
    const QString written = log.take();
    EXPECT_EQ(written.count(QStringLiteral("web: the desktop's proxy settings are not read (")), 1)
        << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("libproxy-not-there.so.1"))) << written.toStdString();
}

// libproxy's choices in order, as libcurl takes them.
TEST(SystemProxy, LibproxysAnswerAsLibcurlTakesIt) {
    const struct {
        QList<QByteArray> answer;
        ProxyRoute route;
    } cases[] = {
        {{"direct://"}, {}},
        {{}, {}},
        {{"http://proxy.test:3128"}, through("http://proxy.test:3128")},
        {{"http://proxy.test"}, through("http://proxy.test")}, // libcurl's own default port
        {{"HTTP://Proxy.Test:8080/"}, through("http://proxy.test:8080")},
        {{"https://secure.test:443"}, through("https://secure.test:443")},
        {{"socks://socks.test:1080"}, through("socks5h://socks.test:1080")},
        {{"socks5://socks.test:1081"}, through("socks5h://socks.test:1081")},
        {{"http://u%40x:p%3Aw%20@[::1]:8443"}, through("http://[::1]:8443", "u@x", "p:w ")},
        {{"http://only-user@proxy.test:1"}, through("http://proxy.test:1", "only-user")},
        // What libcurl is not given: SOCKS 4, ftp, other schemes, nonsense, no host.
        {{"socks4://old.test:1080", "http://next.test:2"}, through("http://next.test:2")},
        {{"ftp://ftp.test:21", "direct://"}, {}},
        {{"rtsp://media.test:554", "nonsense", "http://", "http://last.test:3"},
         through("http://last.test:3")},
        {{"socks4://old.test:1080"}, {}},
        // The first usable choice wins.
        {{"http://first.test:1", "direct://"}, through("http://first.test:1")},
        {{"direct://", "http://second.test:1"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemProxy::fromAnswer(c.answer), c.route) << c.answer.join(' ').constData();
}
