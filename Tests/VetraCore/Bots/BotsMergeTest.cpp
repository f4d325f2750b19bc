#include "VetraCore/Bots/BotsBridge.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

BotsBridge mergeDoc(const char* text) {
    const auto v = JSONValue::parse(QByteArray(text));
    EXPECT_TRUE(v && v->object()) << text;
    return BotsBridge(v ? v->object().value_or(JSONObject{}) : JSONObject{});
}

JSONValue mergeJson(const char* text) { return JSONValue::parse(QByteArray(text)).value_or(JSONValue()); }

QStringList mergeIds(const JSONArray& items) {
    QStringList ids;
    for (const auto& v : items)
        ids.append(v[QStringLiteral("id")] ? v[QStringLiteral("id")]->looseString() : QStringLiteral("-"));
    return ids;
}

} // namespace

TEST(BotsMerge, TheirDeliveredMarkAndOurNewItem) {
    const BotsBridge base = mergeDoc(R"({"version":1,"bots":[],"outbox":[{"id":"o1","delivered":false}]})");
    const BotsBridge ours = mergeDoc(R"({"version":1,"bots":[],"outbox":[{"id":"o1","delivered":false},
                                        {"id":"o2","delivered":false}]})");
    const BotsBridge theirs = mergeDoc(R"({"version":1,"bots":[],"outbox":[{"id":"o1","delivered":true}]})");
    const BotsBridge merged = BotsBridgeRules::mergeBridge(base, ours, theirs);
    EXPECT_EQ(mergeIds(merged.outbox()), (QStringList{"o1", "o2"}));
    EXPECT_EQ(merged.outbox()[0][QStringLiteral("delivered")], JSONValue(true));
}

TEST(BotsMerge, DeliveredStaysWhateverTheTimes) {
    const BotsBridge base =
        mergeDoc(R"({"version":1,"bots":[],"outbox":[{"id":"o1","text":"a","delivered":false,
                                        "updatedAt":"2025-03-01T10:00:00Z"}]})");
    const BotsBridge ours =
        mergeDoc(R"({"version":1,"bots":[],"outbox":[{"id":"o1","text":"b","delivered":false,
                                        "updatedAt":"2025-03-01T11:00:00Z"}]})");
    const BotsBridge theirs =
        mergeDoc(R"({"version":1,"bots":[],"outbox":[{"id":"o1","text":"a","delivered":true,
                                          "updatedAt":"2025-03-01T10:30:00Z"}]})");
    const JSONValue item = BotsBridgeRules::mergeBridge(base, ours, theirs).outbox().at(0);
    EXPECT_EQ(item[QStringLiteral("delivered")], JSONValue(true));
    EXPECT_EQ(item[QStringLiteral("text")], JSONValue("b"));
}

TEST(BotsMerge, KeyByKeyAndByTime) {
    const auto base =
        mergeJson(R"({"id":"a","unread":3,"statusLabel":"x","updatedAt":"2025-03-01T10:00:00Z"})").object();
    struct Case {
        const char* what;
        const char* ours;
        const char* theirs;
        const char* result;
    };
    const Case cases[] = {
        {"both changes survive, our stamp only on our side",
         R"({"id":"a","unread":0,"statusLabel":"x","updatedAt":"2025-03-01T10:05:00Z"})",
         R"({"id":"a","unread":3,"statusLabel":"y","updatedAt":"2025-03-01T10:00:00Z"})",
         R"({"id":"a","unread":0,"statusLabel":"y","updatedAt":"2025-03-01T10:05:00Z"})"},
        {"both changed unread, ours strictly newer",
         R"({"id":"a","unread":0,"statusLabel":"x","updatedAt":"2025-03-01T10:06:00Z"})",
         R"({"id":"a","unread":5,"statusLabel":"x","updatedAt":"2025-03-01T10:05:00Z"})",
         R"({"id":"a","unread":0,"statusLabel":"x","updatedAt":"2025-03-01T10:06:00Z"})"},
        {"both changed unread, equal times keep theirs",
         R"({"id":"a","unread":0,"statusLabel":"x","updatedAt":"2025-03-01T10:05:00Z"})",
         R"({"id":"a","unread":5,"statusLabel":"x","updatedAt":"2025-03-01T10:05:00Z"})",
         R"({"id":"a","unread":5,"statusLabel":"x","updatedAt":"2025-03-01T10:05:00Z"})"},
        {"no times keep theirs", R"({"id":"a","unread":0,"statusLabel":"x"})",
         R"({"id":"a","unread":5,"statusLabel":"x"})", R"({"id":"a","unread":5,"statusLabel":"x"})"},
        {"we removed a key they left alone", R"({"id":"a","unread":3,"updatedAt":"2025-03-01T10:00:00Z"})",
         R"({"id":"a","unread":3,"statusLabel":"x","updatedAt":"2025-03-01T10:00:00Z"})",
         R"({"id":"a","unread":3,"updatedAt":"2025-03-01T10:00:00Z"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONValue(BotsBridgeRules::mergeItem(base, *mergeJson(c.ours).object(),
                                                       *mergeJson(c.theirs).object())),
                  mergeJson(c.result))
            << c.what;
}

TEST(BotsMerge, ListsByIdAgainstTheirOrder) {
    const JSONArray base = mergeJson(R"([{"id":"a","v":1},{"id":"b","v":1},{"v":"loose"}])").items();
    const JSONArray ours =
        mergeJson(R"([{"id":"a","v":2},{"id":"b","v":1},{"id":"n","v":1},{"v":"ours-loose"},
                                         {"id":"n","v":9}])")
            .items();
    const JSONArray theirs = mergeJson(R"([{"id":"b","v":3},{"v":"loose"},{},{"id":"b","v":4}])").items();
    const JSONArray merged = BotsBridgeRules::mergeItems(base, ours, theirs);
    // "a" was removed by them though we changed it; their duplicate "b" and our loose item
    // are dropped; their items without an id stay; our new "n" comes after, once.
    EXPECT_EQ(JSONValue(merged), mergeJson(R"([{"id":"b","v":3},{"v":"loose"},{},{"id":"n","v":1}])"));
}

TEST(BotsMerge, OurRemovalNeverWins) {
    const JSONArray base = mergeJson(R"([{"id":"a","v":1}])").items();
    const JSONArray merged = BotsBridgeRules::mergeItems(base, {}, base);
    EXPECT_EQ(JSONValue(merged), JSONValue(base));
}

TEST(BotsMerge, TrimKeepsTheNewestHundredDelivered) {
    JSONArray items;
    for (int i = 0; i < 150; ++i)
        items.append(JSONValue(JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("d%1").arg(i))},
                                          {QStringLiteral("delivered"), JSONValue(true)}}));
    for (int i = 0; i < 3; ++i)
        items.insert(i * 60,
                     JSONValue(JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("u%1").arg(i))},
                                          {QStringLiteral("delivered"), JSONValue(false)}}));
    items.append(JSONValue("not an object"));
    const JSONArray trimmed = BotsBridgeRules::trimOutbox(items);
    ASSERT_EQ(trimmed.size(), 104);
    QStringList ids = mergeIds(trimmed);
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"u0", "d50", "d51", "d52"}));
    EXPECT_EQ(ids.indexOf(QStringLiteral("u1")), ids.indexOf(QStringLiteral("d58")) + 1);
    EXPECT_TRUE(ids.contains(QStringLiteral("u2")));
    EXPECT_FALSE(ids.contains(QStringLiteral("d49")));
    EXPECT_EQ(trimmed.last(), JSONValue("not an object"));
    EXPECT_EQ(BotsBridgeRules::trimOutbox(items.mid(0, 50)), items.mid(0, 50));
}

TEST(BotsMerge, TopLevelKeys) {
    const BotsBridge base =
        mergeDoc(R"({"version":1,"updatedAt":"2025-03-01T10:00:00Z","bots":[],"outbox":[]})");
    const BotsBridge ours =
        mergeDoc(R"({"version":1,"updatedAt":"2025-03-01T10:05:00Z","mine":1,"shared":"us",
                                        "bots":[],"outbox":[]})");
    const BotsBridge theirsOlder = mergeDoc(R"({"version":1,"updatedAt":"2025-03-01T10:01:00Z","theirs":2,
                                              "shared":"them","bots":[],"outbox":[]})");
    const BotsBridge merged = BotsBridgeRules::mergeBridge(base, ours, theirsOlder);
    EXPECT_EQ(merged.raw.value(QStringLiteral("theirs")), JSONValue(2));
    EXPECT_EQ(merged.raw.value(QStringLiteral("mine")), JSONValue(1));
    EXPECT_EQ(merged.raw.value(QStringLiteral("shared")), JSONValue("us"));
    const BotsBridge theirsNewer =
        mergeDoc(R"({"version":1,"updatedAt":"2025-03-01T10:05:00Z","shared":"them",
                                              "bots":[],"outbox":[]})");
    EXPECT_EQ(BotsBridgeRules::mergeBridge(base, ours, theirsNewer).raw.value(QStringLiteral("shared")),
              JSONValue("them"));
    EXPECT_EQ(merged.raw.value(QStringLiteral("version")), JSONValue(1));
}
