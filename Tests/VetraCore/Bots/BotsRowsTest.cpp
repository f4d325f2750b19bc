#include "VetraCore/Bots/BotsBridge.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::BotsBridgeRules;

namespace {

JSONArray rowsJson(const char* text) {
    return JSONValue::parse(QByteArray(text)).value_or(JSONValue()).items();
}

GrokRosterRow rowsRoster(const char* agent, const char* name = "R", qint64 unread = 0) {
    return GrokRosterRow{QLatin1String(agent),  QLatin1String(name),    QStringLiteral("Roster title"),
                         QStringLiteral("hex"), QStringLiteral("mint"), unread,
                         std::nullopt};
}

GrokHit rowsHit(std::optional<GrokHit::State> state, const char* activity, const char* text = "") {
    GrokHit h;
    h.text = QLatin1String(text);
    h.at = QLatin1String(activity);
    h.state = state;
    h.activityAt = QLatin1String(activity);
    return h;
}

} // namespace

TEST(BotsRows, SourcesJoin) {
    // A hit alone never makes a row.
    EXPECT_TRUE(rowsForSnapshot({}, {}, {{QStringLiteral("g1"), rowsHit(GrokHit::State::working, "2025")}},
                                std::nullopt)
                    .isEmpty());
    const JSONArray bots = rowsJson(R"([{"id":"b1","name":"Ada","agentId":"g1"},{"id":"b1","name":"Again"},
                                        {"id":"b2","name":"Max","title":"Own title"}])");
    const QList<GrokRosterRow> roster{rowsRoster("g1", "Roster Ada", 4), rowsRoster("g2", "Gus"),
                                      rowsRoster("g2", "Dup"), rowsRoster("")};
    const QList<BotRow> rows = rowsForSnapshot(bots, {}, {}, roster);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("Ada")); // the roster never renames a bridge row
    EXPECT_EQ(rows[0].avatarShape, QStringLiteral("hex"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Roster title"));
    EXPECT_EQ(rows[0].unseen, 4);
    EXPECT_EQ(rows[0].unread, 0);
    EXPECT_EQ(rows[0].source, BotRow::Source::bridge);
    EXPECT_EQ(rows[1].title, QStringLiteral("Own title"));
    EXPECT_EQ(rows[2].id, QStringLiteral("g2"));
    EXPECT_EQ(rows[2].name, QStringLiteral("Gus"));
    EXPECT_EQ(rows[2].source, BotRow::Source::grok);
    EXPECT_EQ(rows[2].history, std::nullopt); // roster present, no lines at all
}

TEST(BotsRows, OutgoingMessagesAndTheReplyWait) {
    const JSONArray bots =
        rowsJson(R"([{"id":"b1","lastMessage":"old","lastMessageAt":"2025-03-01T09:00:00.000Z",
                                         "lastMessageFrom":"bot"}])");
    struct Case {
        const char* what;
        const char* outbox;
        std::optional<bool> awaiting;
        const char* last;
    };
    const Case cases[] = {
        {"newer outgoing",
         R"([{"botId":"b1","text":"hi","createdAt":"2025-03-01T10:00:00.000Z","delivered":true}])", true,
         "hi"},
        {"bot line at the same time",
         R"([{"botId":"b1","text":"hi","createdAt":"2025-03-01T09:00:00.000Z"}])", true, "old"},
        {"bot line a millisecond later",
         R"([{"botId":"b1","text":"hi","createdAt":"2025-03-01T08:59:59.999Z"}])", false, "old"},
        {"unreadable time", R"([{"botId":"b1","text":"hi","createdAt":"soon"}])", std::nullopt, "old"},
        {"newest of two, first of equals",
         R"([{"botId":"b1","text":"a","createdAt":"2025-03-01T10:00:00.000Z"},
           {"botId":"b1","text":"b","createdAt":"2025-03-01T10:00:00.000Z"}])",
         true, "a"},
    };
    for (const Case& c : cases) {
        const QList<BotRow> rows = rowsForSnapshot(bots, rowsJson(c.outbox), {}, std::nullopt);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].awaitingReply, c.awaiting) << c.what;
        EXPECT_EQ(rows[0].lastMessage, QLatin1String(c.last)) << c.what;
    }
    const QList<BotRow> mine = rowsForSnapshot(bots, rowsJson(cases[0].outbox), {}, std::nullopt);
    EXPECT_EQ(mine[0].lastMessageFrom, BotLine::From::you);
    // A message without a valid time and no other line is emptied.
    const QList<BotRow> emptied = rowsForSnapshot(
        rowsJson(R"([{"id":"b","lastMessage":"x","lastMessageFrom":"bot"}])"), {}, {}, std::nullopt);
    EXPECT_EQ(emptied[0].lastMessage, QString());
    EXPECT_EQ(emptied[0].lastMessageFrom, std::nullopt);
}

TEST(BotsRows, LiveStateAgainstTheBridgeRow) {
    struct Case {
        const char* what;
        const char* row;
        GrokHit::State state;
        const char* activity;
        std::optional<QString> handedTo;
        BotStatus status;
        const char* label;
    };
    const Case cases[] = {
        {"the bridge row is newer",
         R"({"id":"b","agentId":"g","status":"waiting","updatedAt":"2025-03-01T10:05:00.000Z"})",
         GrokHit::State::working, "2025-03-01T10:00:00.000Z", QStringLiteral("Reviewer"), BotStatus::waiting,
         ""},
        {"the companion is newer",
         R"({"id":"b","agentId":"g","status":"waiting","updatedAt":"2025-03-01T10:05:00.000Z"})",
         GrokHit::State::working, "2025-03-01T10:07:00.000Z", QStringLiteral("Reviewer"), BotStatus::active,
         "Handed to Reviewer"},
        {"an idle bridge row always follows",
         R"({"id":"b","agentId":"g","status":"idle","updatedAt":"2025-03-02T00:00:00.000Z"})",
         GrokHit::State::working, "2025-03-01T10:00:00.000Z", std::nullopt, BotStatus::active, ""},
        {"offline stays offline", R"({"id":"b","agentId":"g","status":"offline","statusLabel":"away"})",
         GrokHit::State::idle, "2025-03-01T10:00:00.000Z", std::nullopt, BotStatus::offline, "away"},
        {"idle keeps only Ready", R"({"id":"b","agentId":"g","status":"active","statusLabel":"READY"})",
         GrokHit::State::idle, "2025-03-01T10:00:00.000Z", std::nullopt, BotStatus::idle, "READY"},
        {"idle drops other labels", R"({"id":"b","agentId":"g","status":"active","statusLabel":"busy"})",
         GrokHit::State::idle, "2025-03-01T10:00:00.000Z", std::nullopt, BotStatus::idle, ""},
    };
    for (const Case& c : cases) {
        GrokHit hit = rowsHit(c.state, c.activity);
        hit.handedTo = c.handedTo;
        const JSONArray bots{JSONValue::parse(QByteArray(c.row)).value_or(JSONValue())};
        const QList<BotRow> rows = rowsForSnapshot(bots, {}, {{QStringLiteral("g"), hit}}, std::nullopt);
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_EQ(rows[0].status, c.status) << c.what;
        EXPECT_EQ(rows[0].statusLabel, QLatin1String(c.label)) << c.what;
    }
}

TEST(BotsRows, AskingTakesTheQuestion) {
    const JSONArray bots = rowsJson(R"([{"id":"b","agentId":"g"}])");
    GrokHit hit = rowsHit(GrokHit::State::asking, "2025-03-01T10:00:00.000Z", "Shall I merge?");
    hit.history =
        QList<BotLine>{{QStringLiteral("Shall I merge?"), QStringLiteral("2025-03-01T10:00:00.000Z"),
                        BotLine::From::bot, std::nullopt},
                       {QStringLiteral("Which branch?"), QStringLiteral("2025-03-01T09:00:00.000Z"),
                        BotLine::From::bot, true}};
    const QList<BotRow> rows = rowsForSnapshot(bots, {}, {{QStringLiteral("g"), hit}}, std::nullopt);
    EXPECT_EQ(rows[0].status, BotStatus::waiting);
    EXPECT_EQ(rows[0].ask, QStringLiteral("Which branch?"));
    EXPECT_EQ(rows[0].history->size(), 2);
    hit.history = QList<BotLine>{};
    hit.ask = false;
    const QList<BotRow> none = rowsForSnapshot(bots, {}, {{QStringLiteral("g"), hit}}, std::nullopt);
    EXPECT_EQ(none[0].status, BotStatus::waiting);
    EXPECT_EQ(none[0].ask, std::nullopt);
}

TEST(BotsRows, MergeLinesAndNewer) {
    const BotLine same{QStringLiteral("hello"), QStringLiteral("2025-03-01T10:00:00.000Z"),
                       BotLine::From::bot, std::nullopt};
    EXPECT_EQ(mergeLines({{same}, {same}, {same}}), QList<BotLine>{same});
    QList<BotLine> eight;
    for (int i = 0; i < 8; ++i)
        eight.append(BotLine{QStringLiteral("l%1").arg(i), QStringLiteral("2025-03-01T10:0%1:00.000Z").arg(i),
                             BotLine::From::bot, std::nullopt});
    const QList<BotLine> six = mergeLines({eight});
    ASSERT_EQ(six.size(), 6);
    EXPECT_EQ(six.first().text, QStringLiteral("l7"));
    EXPECT_EQ(six.last().text, QStringLiteral("l2"));
    const QString prefix(80, u'x');
    const BotLine a{prefix + QStringLiteral("a"), same.at, BotLine::From::you, std::nullopt};
    const BotLine b{prefix + QStringLiteral("b"), same.at, BotLine::From::you, std::nullopt};
    EXPECT_EQ(mergeLines({{a, b}}).size(), 1);

    EXPECT_EQ(newer(std::nullopt, QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(newer(QString(), std::nullopt), std::nullopt);
    EXPECT_EQ(newer(QStringLiteral("2025-03-02"), QStringLiteral("2025-03-01")),
              QStringLiteral("2025-03-02"));
    EXPECT_EQ(newer(QStringLiteral("a"), QString()), QStringLiteral("a"));
}
