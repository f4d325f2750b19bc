#include "VetraCore/Bots/BotsTypes.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

JSONValue botsTypesJson(const char* text) { return *JSONValue::parse(QByteArray(text)); }

} // namespace

TEST(BotsTypes, RawValuesBothWays) {
    EXPECT_EQ(allBotStatuses(),
              (QList<BotStatus>{BotStatus::idle, BotStatus::active, BotStatus::waiting, BotStatus::offline}));
    for (BotStatus s : allBotStatuses())
        EXPECT_EQ(parseBotStatus(rawValue(s)), s);
    EXPECT_EQ(parseBotStatus(QStringLiteral("Idle")), std::nullopt); // exact, case-sensitive
    EXPECT_EQ(parseBotMood(QStringLiteral("sleepy")), BotMood::sleepy);
    EXPECT_EQ(parseBotAccent(QStringLiteral("teal")), std::nullopt);
    EXPECT_EQ(rawValue(BotRow::Source::grok), QStringLiteral("grok"));
    EXPECT_EQ(parseBridgeState(QStringLiteral("retrying")), BotsSnapshot::BridgeState::retrying);
}

TEST(BotsTypes, RowWithoutNameIsNamedByItsId) {
    EXPECT_EQ(BotRow::named(QStringLiteral("ada")).name, QStringLiteral("ada"));
    EXPECT_EQ(BotRow::named(QStringLiteral("ada"), QStringLiteral("Ada Bot")).name,
              QStringLiteral("Ada Bot"));
}

TEST(BotsTypes, RowReadingIsStrict) {
    const char* base = R"({"id":"a","name":"A","title":"","agentId":"","status":"%1","statusLabel":"",
                          "lastMessage":"","unread":%2%3})";
    struct Case {
        const char* status;
        const char* unread;
        const char* extra;
        bool reads;
    };
    const Case cases[] = {
        {"idle", "0", "", true},
        {"busy", "0", "", false},                    // not a status
        {"idle", "null", "", false},                 // required and null
        {"idle", "1.5", "", false},                  // not a whole number
        {"idle", "2", R"(,"accent":"teal")", false}, // not an accent
        {"idle", "2", R"(,"accent":"mint")", true},
        {"idle", "2", R"(,"accent":null)", true}, // null reads as absent
        {"waiting", "0", R"(,"history":[{"text":"x","at":"t","from":"bot"}])", true},
        {"waiting", "0", R"(,"history":[{"text":"x","at":"t","from":"them"}])", false},
        {"idle", "0", R"(,"whatever":1)", true}, // keys not listed are ignored
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(base).arg(QLatin1String(c.status), QLatin1String(c.unread),
                                                           QLatin1String(c.extra));
        const auto row = fromJSON<BotRow>(*JSONValue::parse(text));
        EXPECT_EQ(row.has_value(), c.reads) << text.toStdString();
    }
    // Without "unread" the whole row is unreadable.
    EXPECT_FALSE(
        fromJSON<BotRow>(botsTypesJson(R"({"id":"a","name":"A","title":"","agentId":"","status":"idle",
                                                   "statusLabel":"","lastMessage":""})")));
    const auto mint =
        fromJSON<BotRow>(botsTypesJson(R"({"id":"a","name":"A","title":"","agentId":"","status":"idle",
                                                       "statusLabel":"","lastMessage":"","unread":0})"));
    ASSERT_TRUE(mint);
    EXPECT_EQ(mint->accent, std::nullopt);
}

TEST(BotsTypes, WritingLeavesAbsentOptionalsOut) {
    BotRow row = BotRow::named(QStringLiteral("a"));
    const JSONValue json = *toJSON(row);
    EXPECT_FALSE(json[QStringLiteral("lastMessageAt")]);
    EXPECT_FALSE(json[QStringLiteral("history")]);
    EXPECT_EQ(json[QStringLiteral("unread")], JSONValue(0));
    row.history = QList<BotLine>{
        {QStringLiteral("hi"), QStringLiteral("2025-03-01T09:30:00.000Z"), BotLine::From::you, true}};
    row.accent = BotRow::Accent::pink;
    EXPECT_EQ(fromJSON<BotRow>(*toJSON(row)), row);

    BotOutboxItem item{QStringLiteral("out-1"),
                       QStringLiteral("a"),
                       QStringLiteral("hey"),
                       QStringLiteral("2025-03-01T09:30:00.000Z"),
                       false,
                       std::nullopt};
    const JSONValue itemJson = *toJSON(item);
    EXPECT_FALSE(itemJson[QStringLiteral("updatedAt")]);
    EXPECT_EQ(fromJSON<BotOutboxItem>(itemJson), item);
    EXPECT_EQ(fromJSON<BotOutboxItem>(itemJson)->updatedAt, std::nullopt);
}

TEST(BotsTypes, SameForViewerComparesWhatShows) {
    BotsSnapshot a;
    a.bridgePath = QStringLiteral("/a");
    a.bots = {BotRow::named(QStringLiteral("x")), BotRow::named(QStringLiteral("y"))};
    a.bridgeState = BotsSnapshot::BridgeState::ok;
    BotsSnapshot b = a;
    b.bridgePath = QStringLiteral("/b");
    b.selectedId = QStringLiteral("y");
    b.grokInstalled = true;
    EXPECT_TRUE(a.sameForViewer(b));
    EXPECT_FALSE(a == b);
    BotsSnapshot reordered = a;
    reordered.bots = {a.bots[1], a.bots[0]};
    EXPECT_FALSE(a.sameForViewer(reordered));
    BotsSnapshot noState = a;
    noState.bridgeState.reset();
    EXPECT_FALSE(a.sameForViewer(noState));
    BotsSnapshot pending = a;
    pending.pendingOut = 1;
    EXPECT_FALSE(a.sameForViewer(pending));
}
