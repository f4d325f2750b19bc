#include "VetraCore/Music/YouTube.h"

#include "../Connections/FakeHTTP.h"

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::FakeHTTP;

namespace {

const QString kWeb = QStringLiteral("https://www.youtube.com");

JSONValue renderer(const QString& id, const QString& title, const JSONValue& owner, const char* length = "3:45") {
    return JSONValue::object({{QStringLiteral("videoRenderer"),
                               JSONValue::object({{QStringLiteral("videoId"), id},
                                                  {QStringLiteral("title"), JSONValue::object({{"runs", JSONValue::array({JSONValue::object({{"text", title}})})}})},
                                                  {QStringLiteral("ownerText"), owner},
                                                  {QStringLiteral("longBylineText"), JSONValue::object({{"simpleText", "Byline"}})},
                                                  {QStringLiteral("lengthText"), JSONValue::object({{"simpleText", length}})}})}});
}

QString page(const JSONArray& items) {
    const JSONValue data = JSONValue::object({{"contents", JSONValue(items)}});
    return QStringLiteral("<html><script>var ytInitialData = ") + QString::fromUtf8(*data.write()) +
           QStringLiteral(";</script></html>");
}

QString vid(int i) { return QStringLiteral("vid%1").arg(i, 8, 10, QLatin1Char('0')); }

struct YouTubeRig {
    FakeHTTP http;
    double now = 1'000'000;
    YouTube yt{http, {}, [this] { return now; }};
};

} // namespace

TEST(YouTube, SearchReadsTheEmbeddedResultsInOrder) {
    JSONArray items;
    items << renderer(QStringLiteral("bad"), QStringLiteral("Invalid id"), JSONValue::object({{"simpleText", "x"}}))
          << renderer(vid(1), QStringLiteral("First"), JSONValue::object({{"simpleText", "Owner"}}))
          << renderer(vid(1), QStringLiteral("Again"), JSONValue::object({{"simpleText", "Owner"}}))
          << renderer(vid(2), QString(), JSONValue::object({{"simpleText", "Owner"}}))
          << renderer(vid(3), QStringLiteral("No owner"), JSONValue(), "LIVE");
    for (int i = 10; i < 30; ++i) items << renderer(vid(i), QStringLiteral("More"), JSONValue::object({{"simpleText", "o"}}));
    YouTubeRig rig;
    rig.http.onText(kWeb + "/results", 200, page(items));
    const auto hits = vetra::test::run(rig.yt.search(QStringLiteral("night drive & co")));
    ASSERT_TRUE(hits.value);
    ASSERT_EQ(hits.value->size(), YouTube::searchMax);
    EXPECT_EQ((*hits.value)[0], (Suggestion{vid(1), "First", "Owner", 225}));
    EXPECT_EQ((*hits.value)[1], (Suggestion{vid(3), "No owner", "Byline", std::nullopt}));
    EXPECT_EQ(rig.http.sent[0].url, kWeb + "/results?search_query=night%20drive%20%26%20co&sp=EgIQAQ%253D%253D");
    EXPECT_EQ(rig.http.sent[0].headers.value("Accept-Language"), QStringLiteral("en-US,en;q=0.9"));
    EXPECT_EQ(rig.http.sent[0].timeout, 12);
}

TEST(YouTube, SearchFailuresAreEmpty) {
    YouTubeRig rig;
    EXPECT_TRUE(vetra::test::run(rig.yt.search(QStringLiteral(" \n "))).value->isEmpty());
    EXPECT_TRUE(rig.http.sent.isEmpty());
    rig.http.onText(kWeb + "/results", 500, page({}));
    rig.http.onText(kWeb + "/results", 200, QStringLiteral("<html>no data</html>"));
    rig.http.onText(kWeb + "/results", 200, QStringLiteral("var ytInitialData = {broken;</script>"));
    rig.http.on(kWeb + "/results", HTTPTransportError(QStringLiteral("offline")));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(vetra::test::run(rig.yt.search(QStringLiteral("x"))).value->isEmpty());
}

TEST(YouTube, ResolveTakesTheFirstVideoIdAndKeepsTheLastTwoHundred) {
    YouTubeRig rig;
    rig.http.sticky = true;
    rig.http.onText(kWeb + "/results", 200, QStringLiteral("x \"videoId\": \"spaced0000a\" \"videoId\":\"abcdefghijk\""));
    EXPECT_EQ(*vetra::test::run(rig.yt.resolve(QStringLiteral("  Some Song "))).value, QStringLiteral("abcdefghijk"));
    EXPECT_EQ(*vetra::test::run(rig.yt.resolve(QStringLiteral("some song"))).value, QStringLiteral("abcdefghijk"));
    EXPECT_EQ(rig.http.sent.size(), 1);
    EXPECT_FALSE(vetra::test::run(rig.yt.resolve(QStringLiteral("  "))).value->has_value());
    for (int i = 0; i < 250; ++i) vetra::test::run(rig.yt.resolve(QString::number(i)));
    EXPECT_EQ(rig.yt.resolvedCount(), YouTube::resolvedCacheSize);
    const qsizetype before = rig.http.sent.size();
    vetra::test::run(rig.yt.resolve(QStringLiteral("249")));
    EXPECT_EQ(rig.http.sent.size(), before); // recent: served from memory
    vetra::test::run(rig.yt.resolve(QStringLiteral("some song")));
    EXPECT_EQ(rig.http.sent.size(), before + 1); // the oldest was let go
}

TEST(YouTube, RelatedPutsTheMixFirstAndCachesForHalfAnHour) {
    const QString seed = QStringLiteral("seedseed000");
    const JSONValue answer = JSONValue::object(
        {{"a", JSONValue::array({
               JSONValue::object({{"playlistPanelVideoRenderer",
                                   JSONValue::object({{"videoId", seed}, {"title", JSONValue::object({{"simpleText", "Itself"}})}})}}),
               JSONValue::object({{"playlistPanelVideoRenderer",
                                   JSONValue::object({{"videoId", vid(1)},
                                                      {"title", JSONValue::object({{"simpleText", "Mix one"}})},
                                                      {"longBylineText", JSONValue::object({{"simpleText", "Long"}})}})}}),
           })},
         {"b", JSONValue::array({
               JSONValue::object({{"compactVideoRenderer",
                                   JSONValue::object({{"videoId", vid(1)}, {"title", JSONValue::object({{"simpleText", "Twice"}})}})}}),
               JSONValue::object({{"lockupViewModel",
                                   JSONValue::object({{"contentId", vid(2)},
                                                      {"contentType", "LOCKUP_CONTENT_TYPE_VIDEO"},
                                                      {"metadata", JSONValue::object({{"lockupMetadataViewModel",
                                                                                       JSONValue::object({{"title", JSONValue::object({{"content", "Lockup"}})},
                                                                                                          {"metadata", JSONValue::object({{"contentMetadataViewModel",
                                                                                                                                           JSONValue::object({{"metadataRows", JSONValue::array({JSONValue::object({{"metadataParts", JSONValue::array({JSONValue::object({{"text", JSONValue::object({{"content", "Chan"}})}})})}})})}})}})}})}})}})}}),
               JSONValue::object({{"lockupViewModel",
                                   JSONValue::object({{"contentId", vid(3)},
                                                      {"contentType", "LOCKUP_CONTENT_TYPE_PLAYLIST"},
                                                      {"inner", renderer(vid(4), "Inside a playlist", JSONValue())}})}}),
           })}});
    YouTubeRig rig;
    rig.http.onJSON(kWeb + "/youtubei/v1/next", 200, answer);
    const auto got = vetra::test::run(rig.yt.related(seed));
    ASSERT_TRUE(got.value && got.value->has_value());
    const QList<Suggestion> list = **got.value;
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (Suggestion{vid(1), "Mix one", "Long", std::nullopt}));
    EXPECT_EQ(list[1], (Suggestion{vid(2), "Lockup", "Chan", std::nullopt}));
    const HTTPRequest& sent = rig.http.sent[0];
    EXPECT_EQ(sent.url, kWeb + "/youtubei/v1/next?prettyPrint=false");
    EXPECT_EQ((*sent.bodyJSON())["playlistId"]->string(), QStringLiteral("RD") + seed);
    EXPECT_EQ(sent.timeout, 8);
    // Within 30 minutes: no request. After: a failed refresh gives nothing.
    rig.now += 1'799'000;
    EXPECT_EQ(*vetra::test::run(rig.yt.related(seed)).value, list);
    rig.now += 2000;
    rig.http.onText(kWeb + "/youtubei/v1/next", 503, QString());
    EXPECT_FALSE(vetra::test::run(rig.yt.related(seed)).value->has_value());
    EXPECT_TRUE((*vetra::test::run(rig.yt.related(QStringLiteral("abc"))).value)->isEmpty());
    EXPECT_EQ(rig.http.sent.size(), 2);
}

TEST(YouTube, RelatedCacheLetsTheOldestGo) {
    YouTubeRig rig;
    rig.http.sticky = true;
    rig.http.onText(kWeb + "/youtubei/v1/next", 200, QStringLiteral("not json"));
    for (int i = 0; i < 61; ++i) EXPECT_TRUE((*vetra::test::run(rig.yt.related(vid(i))).value)->isEmpty());
    EXPECT_EQ(rig.yt.relatedCount(), YouTube::relatedCacheSize);
    const qsizetype before = rig.http.sent.size();
    vetra::test::run(rig.yt.related(vid(60)));
    EXPECT_EQ(rig.http.sent.size(), before);
    vetra::test::run(rig.yt.related(vid(0)));
    EXPECT_EQ(rig.http.sent.size(), before + 1);
}

TEST(YouTube, LengthsIdsAndHosts) {
    const std::pair<const char*, std::optional<double>> lengths[] = {
        {"4:05", 245}, {" 12:00\t", 720}, {"1:02:03", 3723}, {"1:2", std::nullopt}, {"5", std::nullopt}, {"LIVE", std::nullopt}, {"", std::nullopt}};
    for (const auto& [text, want] : lengths) EXPECT_EQ(YouTube::lengthSeconds(QString::fromUtf8(text)), want) << text;
    EXPECT_TRUE(YouTube::isVideoId(QStringLiteral("dQw4w9WgXcQ")));
    EXPECT_FALSE(YouTube::isVideoId(QStringLiteral("dQw4w9WgXc")));
    EXPECT_FALSE(YouTube::isVideoId(QStringLiteral("dQw4w9WgXc!")));
    EXPECT_EQ(YouTubeHosts::fromSetting(QStringLiteral("http://127.0.0.1:8123")),
              (YouTubeHosts{QStringLiteral("http://127.0.0.1:8123"), QStringLiteral("http://127.0.0.1:8123")}));
    EXPECT_EQ(YouTubeHosts::fromSetting(QStringLiteral("https://yt.example")).web, QStringLiteral("https://yt.example"));
    // Plain http to another machine, paths, user names or other schemes keep the defaults.
    for (const char* bad : {"http://yt.example", "https://yt.example/path", "https://u:p@yt.example", "file:///etc", "javascript:x"})
        EXPECT_EQ(YouTubeHosts::fromSetting(QString::fromUtf8(bad)), YouTubeHosts{}) << bad;
}
