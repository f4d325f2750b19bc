#include "VetraCore/Shelf/FaviconCache.h"

#include "../Connections/FakeHTTP.h"
#include "Support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, 'p');

HTTPResponse image(const QByteArray& bytes, int status = 200) { return HTTPResponse{status, bytes, {}}; }

struct IconRig {
    test::TempDir dir;
    test::FakeHTTP http;
    FaviconCache cache{dir.file(QStringLiteral("Favicons")), http};
    std::optional<QString> fetch(const QString& site, std::optional<QString> icon = std::nullopt) {
        auto ran = test::run(cache.fetch(site, std::move(icon)));
        return ran.value ? *ran.value : std::nullopt;
    }
};

} // namespace

TEST(FaviconCache, AGivenIconIsOneRequestAndAStoredIconNone) {
    IconRig rig;
    rig.http.on(QStringLiteral("https://cdn.example/i.png"), image(kPng));
    auto path = rig.fetch(QStringLiteral("https://Site.Example/page"), QStringLiteral("https://cdn.example/i.png"));
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->endsWith(QStringLiteral("/Favicons/site.example.icon")));
    EXPECT_EQ(rig.http.sent.size(), 1);
    EXPECT_EQ(rig.http.sent.first().timeout, 8);
    ASSERT_TRUE(rig.http.sent.first().maxBody);
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kPng);
    EXPECT_EQ(rig.fetch(QStringLiteral("https://site.example/other")), path);
    EXPECT_EQ(rig.http.sent.size(), 1);
}

TEST(FaviconCache, AFailedHostIsNotAskedAgainUntilRestart) {
    IconRig rig;
    rig.http.on(QStringLiteral("https://cdn.example/i.png"), image("nope", 404));
    rig.http.on(QStringLiteral("https://a.example/favicon.ico"), HTTPTransportError(QStringLiteral("down")));
    EXPECT_FALSE(rig.fetch(QStringLiteral("https://a.example"), QStringLiteral("https://cdn.example/i.png")));
    EXPECT_EQ(rig.http.sent.size(), 2);
    EXPECT_FALSE(rig.fetch(QStringLiteral("https://a.example")));
    EXPECT_EQ(rig.http.sent.size(), 2);
}

TEST(FaviconCache, AtMostFourCandidatesFromThePageInTouchFirstOrder) {
    IconRig rig;
    rig.http.onText(QStringLiteral("https://a.example/"),
                    200,
                    QStringLiteral("<link rel=icon href=/1.png><link rel=icon href=/2.png><link rel=icon href=/3.png>"
                                   "<link rel=icon href=/4.png><link rel=apple-touch-icon href=/t.png>"));
    rig.http.sticky = false;
    EXPECT_FALSE(rig.fetch(QStringLiteral("https://a.example:8443/x")));
    QStringList urls;
    for (const HTTPRequest& r : rig.http.sent) urls << r.url;
    // The explicit port is kept; the page gives no answer on it, so only favicon.ico is tried.
    EXPECT_EQ(urls, (QStringList{"https://a.example:8443/", "https://a.example:8443/favicon.ico"}));

    IconRig page;
    page.http.onText(QStringLiteral("https://b.example/"), 200,
                     QStringLiteral("<link rel=icon href=/1.png><link rel=icon href=/2.png><link rel=icon href=/3.png>"
                                    "<link rel=icon href=/4.png><link rel=apple-touch-icon href=/t.png>"));
    EXPECT_FALSE(page.fetch(QStringLiteral("https://b.example")));
    QStringList tried;
    for (const HTTPRequest& r : page.http.sent) tried << r.url;
    EXPECT_EQ(tried, (QStringList{"https://b.example/", "https://b.example/t.png", "https://b.example/1.png",
                                  "https://b.example/2.png", "https://b.example/3.png"}));
}

TEST(FaviconCache, SizeCapAndHtmlBodiesAreRefused) {
    IconRig rig;
    QByteArray big = kPng + QByteArray(FaviconCache::maxBytes + 1 - kPng.size(), 'x');
    rig.http.on(QStringLiteral("https://a.example/big.png"), image(big));
    rig.http.on(QStringLiteral("https://a.example/favicon.ico"), image("<html></html>"));
    EXPECT_FALSE(rig.fetch(QStringLiteral("https://a.example"), QStringLiteral("https://a.example/big.png")));

    IconRig fits;
    QByteArray edge = kPng + QByteArray(FaviconCache::maxBytes - kPng.size(), 'x');
    fits.http.on(QStringLiteral("https://a.example/edge.png"), image(edge));
    EXPECT_TRUE(fits.fetch(QStringLiteral("https://a.example"), QStringLiteral("https://a.example/edge.png")));
}

TEST(FaviconCache, ASecondFetchWhileTheFirstRunsGetsNoneAndForgetRefetches) {
    IconRig rig;
    rig.http.delayMs = 20;
    rig.http.sticky = true;
    rig.http.on(QStringLiteral("https://a.example/i.png"), image(kPng));
    auto first = test::catching(rig.cache.fetch(QStringLiteral("https://a.example"), QStringLiteral("https://a.example/i.png")));
    auto second = rig.fetch(QStringLiteral("https://a.example"), QStringLiteral("https://a.example/i.png"));
    EXPECT_FALSE(second);
    auto done = QCoro::waitFor(std::move(first));
    ASSERT_TRUE(done.value && *done.value);
    rig.cache.forget(QStringLiteral("a.example"));
    EXPECT_FALSE(rig.cache.file(QStringLiteral("a.example")));
    EXPECT_TRUE(rig.fetch(QStringLiteral("https://a.example"), QStringLiteral("https://a.example/i.png")));
}

TEST(FaviconCache, FileNamesKeepOnlyLettersDigitsDotsAndDashes) {
    EXPECT_EQ(FaviconCache::name(QStringLiteral("A_b:c.Example-1")), QStringLiteral("abc.example-1.icon"));
}

// The hub that owns the cache goes with its run, maybe while a fetch waits on the web: the
// fetch then ends with nothing, and no icon is written for a cache that is gone.
TEST(FaviconCache, AFetchThatOutlastsItsCacheEndsWithNothing) {
    test::TempDir dir;
    test::FakeHTTP http;
    http.delayMs = 30;
    http.on(QStringLiteral("https://cdn.example/i.png"), image(kPng));
    auto cache = std::make_unique<FaviconCache>(dir.file(QStringLiteral("Favicons")), http);
    auto fetch = cache->fetch(QStringLiteral("https://site.example"), QStringLiteral("https://cdn.example/i.png"));
    cache.reset();
    auto ran = test::run(std::move(fetch));
    ASSERT_TRUE(ran.value);
    EXPECT_FALSE(*ran.value);
    EXPECT_EQ(http.sent.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Favicons/site.example.icon"))));
}
