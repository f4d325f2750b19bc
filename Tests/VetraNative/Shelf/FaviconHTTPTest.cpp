// Site icons fetched from a web server on 127.0.0.1 through the app's HTTP client: the size
// cap, the time-out, and a stored icon that costs no request.
#include "VetraCore/Shelf/FaviconCache.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include "Support/LocalHTTP.h"
#include "Support/TempDir.h"

#include <QCoroTask>
#include <QFile>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

const QByteArray kIconBytes = QByteArray("\x89PNG\r\n\x1a\n", 8);

std::optional<QString> fetchIcon(FaviconCache& cache, const QString& site, std::optional<QString> icon = std::nullopt) {
    return QCoro::waitFor(cache.fetch(site, std::move(icon)));
}

} // namespace

TEST(FaviconHTTP, ThePageIsReadAndItsIconKeptWithoutAnyLaterRequest) {
    test::LocalHTTP server;
    server.answer = [](const test::LocalHTTP::Seen& s) -> test::LocalHTTP::Reply {
        if (s.path == "/") return {200, "<html><link rel=\"icon\" href=\"/i.png\"></html>", "text/html"};
        if (s.path == "/i.png") return {200, kIconBytes + QByteArray(100, 'x'), "image/png"};
        return {404, "", ""};
    };
    test::TempDir dir;
    NetworkHTTP http;
    FaviconCache cache(dir.file(QStringLiteral("Favicons")), http);
    auto path = fetchIcon(cache, server.url(QStringLiteral("/home")));
    ASSERT_TRUE(path);
    EXPECT_EQ(server.paths(), (QList<QByteArray>{"GET /", "GET /i.png"}));
    EXPECT_EQ(fetchIcon(cache, server.url()), path);
    EXPECT_EQ(server.seen.size(), 2);
}

TEST(FaviconHTTP, AnIconPastTheCapIsCutOffAndOneJustUnderItIsKept) {
    test::LocalHTTP server;
    server.answer = [](const test::LocalHTTP::Seen& s) -> test::LocalHTTP::Reply {
        if (s.path == "/huge.png") return {200, kIconBytes + QByteArray(4000000, 'x'), "image/png"};
        if (s.path == "/edge.png") return {200, kIconBytes + QByteArray(FaviconCache::maxBytes - kIconBytes.size(), 'x'), "image/png"};
        return {404, "", ""};
    };
    test::TempDir dir;
    NetworkHTTP http;
    FaviconCache huge(dir.file(QStringLiteral("A")), http);
    EXPECT_FALSE(fetchIcon(huge, server.url(), server.url(QStringLiteral("/huge.png"))));
    FaviconCache edge(dir.file(QStringLiteral("B")), http);
    auto path = fetchIcon(edge, server.url(), server.url(QStringLiteral("/edge.png")));
    ASSERT_TRUE(path);
    EXPECT_EQ(QFile(*path).size(), FaviconCache::maxBytes);
}

TEST(FaviconHTTP, ASilentServerTimesOutAndTheHostIsNotAskedAgain) {
    test::LocalHTTP server;
    server.answer = [](const test::LocalHTTP::Seen&) -> test::LocalHTTP::Reply {
        return {200, kIconBytes, "image/png", {}, 3000};
    };
    test::TempDir dir;
    NetworkHTTP http;
    FaviconCache cache(dir.file(QStringLiteral("Favicons")), http, 0.3);
    EXPECT_FALSE(fetchIcon(cache, server.url(), server.url(QStringLiteral("/slow.png"))));
    const qsizetype asked = server.seen.size();
    EXPECT_EQ(asked, 2); // the given icon, then /favicon.ico
    EXPECT_FALSE(fetchIcon(cache, server.url(), server.url(QStringLiteral("/slow.png"))));
    EXPECT_EQ(server.seen.size(), asked);
}
