#include "VetraNative/Music/ArtworkCache.h"

#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/TempDir.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::FakeHTTP;

namespace {

QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

HTTPResponse picture(int status, const QByteArray& body) {
    HTTPResponse r;
    r.status = status;
    r.body = body;
    return r;
}

struct ArtworkRig {
    FakeHTTP http;
    ArtworkCache cache{http, [] { return YouTubeHosts{}; }};
};

} // namespace

TEST(ArtworkCache, PosterFallsBackThroughThePictureNamesAndIsKept) {
    ArtworkRig rig;
    const QString base = QStringLiteral("https://i.ytimg.com/vi/abcdefghijk/");
    rig.http.on(base + "maxresdefault.jpg", picture(404, {}));
    rig.http.on(base + "sddefault.jpg", picture(200, png(64, 36)));
    const auto got = vetra::test::run(rig.cache.poster(QStringLiteral("abcdefghijk")));
    ASSERT_TRUE(got.value);
    EXPECT_EQ(got.value->size(), QSize(64, 36));
    EXPECT_EQ(rig.cache.cached(QStringLiteral("p:abcdefghijk")).size(), QSize(64, 36));
    EXPECT_EQ(rig.http.sent.size(), 2);
    EXPECT_EQ(rig.http.sent[0].maxBody, ArtworkCache::maxDownload);
    vetra::test::run(rig.cache.poster(QStringLiteral("abcdefghijk")));
    EXPECT_EQ(rig.http.sent.size(), 2); // from memory
}

TEST(ArtworkCache, FailuresAreNotKeptAndThumbnailsHaveTheirOwnKeys) {
    ArtworkRig rig;
    const QString base = QStringLiteral("https://i.ytimg.com/vi/abcdefghijk/");
    rig.http.on(base + "mqdefault.jpg", picture(200, QByteArrayLiteral("not a picture")));
    rig.http.on(base + "mqdefault.jpg", picture(200, png(32, 18)));
    rig.http.on(base + "default.jpg", picture(200, png(12, 9)));
    EXPECT_TRUE(vetra::test::run(rig.cache.image(QStringLiteral("abcdefghijk"), true)).value->isNull());
    EXPECT_EQ(rig.cache.count(), 0);
    EXPECT_EQ(vetra::test::run(rig.cache.image(QStringLiteral("abcdefghijk"), true)).value->size(), QSize(32, 18));
    EXPECT_EQ(vetra::test::run(rig.cache.image(QStringLiteral("abcdefghijk"), false)).value->size(), QSize(12, 9));
    EXPECT_EQ(rig.cache.count(), 2);
    EXPECT_TRUE(vetra::test::run(rig.cache.image(QStringLiteral("../../etc/pw"), true)).value->isNull());
    EXPECT_EQ(rig.http.sent.size(), 3); // an id that is no video id asks nothing
}

TEST(ArtworkCache, LocalArtIsReadDirectlyAndHugePicturesAreBounded) {
    ArtworkRig rig;
    vetra::test::TempDir dir;
    const QString small = dir.write(QStringLiteral("cover.png"), png(40, 40));
    const QString big = dir.write(QStringLiteral("big.png"), png(3000, 1500));
    EXPECT_EQ(vetra::test::run(rig.cache.cover(QUrl::fromLocalFile(small).toString())).value->size(), QSize(40, 40));
    EXPECT_EQ(vetra::test::run(rig.cache.cover(QUrl::fromLocalFile(big).toString())).value->size(), QSize(1024, 512));
    EXPECT_TRUE(vetra::test::run(rig.cache.cover(QStringLiteral("file:///dev/zero"))).value->isNull());
    EXPECT_TRUE(vetra::test::run(rig.cache.cover(QStringLiteral("ftp://host/x.png"))).value->isNull());
    EXPECT_TRUE(rig.http.sent.isEmpty());
    // The memory is costed in decoded bytes and held to its cap.
    EXPECT_EQ(rig.cache.bytes(), 40 * 40 * 4 + 1024 * 512 * 4);
    EXPECT_LE(rig.cache.bytes(), ArtworkCache::maxBytes);
}

TEST(ArtworkCache, HoldsEightyPicturesAndLetsTheLeastRecentlyUsedGo) {
    ArtworkRig rig;
    vetra::test::TempDir dir;
    const QByteArray tiny = png(4, 4);
    QStringList urls;
    for (int i = 0; i <= ArtworkCache::maxCount; ++i)
        urls << QUrl::fromLocalFile(dir.write(QStringLiteral("art%1.png").arg(i), tiny)).toString();
    for (int i = 0; i < ArtworkCache::maxCount; ++i) vetra::test::run(rig.cache.cover(urls[i]));
    EXPECT_EQ(rig.cache.count(), 80);
    // The first picture is looked at again, so the second is now the one least used.
    EXPECT_FALSE(rig.cache.cached(QStringLiteral("a:") + urls[0]).isNull());
    vetra::test::run(rig.cache.cover(urls[ArtworkCache::maxCount]));
    EXPECT_EQ(rig.cache.count(), 80);
    EXPECT_FALSE(rig.cache.cached(QStringLiteral("a:") + urls[0]).isNull());
    EXPECT_TRUE(rig.cache.cached(QStringLiteral("a:") + urls[1]).isNull());
    EXPECT_FALSE(rig.cache.cached(QStringLiteral("a:") + urls[ArtworkCache::maxCount]).isNull());
}
