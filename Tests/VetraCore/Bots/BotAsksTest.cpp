#include "VetraCore/Bots/BotAsks.h"

#include "VetraCore/Support/Clock.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const double kAsksNow = *Clock::parseISO(QStringLiteral("2025-03-10T12:00:00.000Z"));

BotRow asksRow(const char* id, BotStatus status, std::optional<QString> ask,
               std::optional<double> activeAgo = std::nullopt,
               std::optional<double> messageAgo = std::nullopt) {
    BotRow r = BotRow::named(QLatin1String(id));
    r.status = status;
    r.ask = ask;
    if (activeAgo) r.activityAt = JSDate::iso(kAsksNow - *activeAgo);
    if (messageAgo) r.lastMessageAt = JSDate::iso(kAsksNow - *messageAgo);
    return r;
}

QStringList asksBots(const QList<BotAsks::Ask>& asks) {
    QStringList ids;
    for (const auto& a : asks)
        ids.append(a.botId);
    return ids;
}

} // namespace

TEST(BotAsks, OnlyWaitingBotsWithAQuestion) {
    const QList<BotRow> rows{asksRow("empty", BotStatus::waiting, QString()),
                             asksRow("active", BotStatus::active, QStringLiteral("Q?")),
                             asksRow("asks", BotStatus::waiting, QStringLiteral("Ship it?"))};
    const auto open = BotAsks::open(rows);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].key, QStringLiteral("asks") + QChar(0x1F) + QStringLiteral("Ship it?"));
    EXPECT_EQ(open[0].text, QStringLiteral("Ship it?"));
}

TEST(BotAsks, FirstSnapshotShowsOnlyRecentOnes) {
    const double minute = 60'000;
    const QList<BotRow> rows{
        asksRow("nine", BotStatus::waiting, QStringLiteral("a"), 9 * minute),
        asksRow("eleven", BotStatus::waiting, QStringLiteral("b"), 11 * minute),
        asksRow("message", BotStatus::waiting, QStringLiteral("c"), std::nullopt, 2 * minute),
        asksRow("untimed", BotStatus::waiting, QStringLiteral("d"))};
    const auto first = BotAsks::fresh(rows, std::nullopt, kAsksNow);
    EXPECT_EQ(asksBots(first.peek), (QStringList{"nine", "message"}));
    EXPECT_EQ(first.seen.size(), 4);
    // Later, only new keys: the same questions show nothing, a new question of a bot shows.
    EXPECT_TRUE(BotAsks::fresh(rows, first.seen, kAsksNow).peek.isEmpty());
    QList<BotRow> changed = rows;
    changed[1].ask = QStringLiteral("another");
    EXPECT_EQ(asksBots(BotAsks::fresh(changed, first.seen, kAsksNow).peek),
              QStringList{QStringLiteral("eleven")});
}

TEST(BotAsks, DetailLine) {
    EXPECT_EQ(BotAsks::detail(QString(90, u'q')), QString(90, u'q'));
    EXPECT_EQ(BotAsks::detail(QString(91, u'q')), QString(89, u'q') + QChar(0x2026));
}
