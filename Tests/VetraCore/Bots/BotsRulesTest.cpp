#include "VetraCore/Bots/BotsRules.h"

#include "VetraCore/Support/Clock.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const double kRulesNow = *Clock::parseISO(QStringLiteral("2025-03-10T12:00:00.000Z"));

QString rulesAgo(double ms) { return JSDate::iso(kRulesNow - ms); }

BotRow rulesRow(const char* id, BotStatus status, qint64 unread = 0,
                std::optional<QString> time = std::nullopt) {
    BotRow r = BotRow::named(QString::fromLatin1(id));
    r.status = status;
    r.unread = unread;
    r.activityAt = time;
    return r;
}

QStringList rulesIds(const QList<BotRow>& rows) {
    QStringList ids;
    for (const auto& r : rows)
        ids.append(r.id);
    return ids;
}

} // namespace

TEST(BotsRules, OrderPutsWhoNeedsYouFirst) {
    const QList<BotRow> in{
        rulesRow("idle", BotStatus::idle, 0, QStringLiteral("2025-03-10T11:00:00.000Z")),
        rulesRow("active", BotStatus::active),
        rulesRow("unread", BotStatus::idle, 2, QStringLiteral("2025-03-10T09:00:00.000Z")),
        rulesRow("waiting", BotStatus::waiting, 0, QStringLiteral("2025-03-10T10:00:00.000Z")),
    };
    EXPECT_EQ(rulesIds(Bots::orderBots(in)), (QStringList{"waiting", "unread", "active", "idle"}));
    // Rows without a time keep their order after the timed rows of their rank.
    const QList<BotRow> untimed{
        rulesRow("a", BotStatus::idle), rulesRow("b", BotStatus::idle),
        rulesRow("c", BotStatus::idle, 0, QStringLiteral("2025-03-01T00:00:00.000Z"))};
    EXPECT_EQ(rulesIds(Bots::orderBots(untimed)), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(Bots::countNeedsYou(in), 2);
}

TEST(BotsRules, OfflineWithUnreadNeedsYou) {
    const BotRow r = rulesRow("o", BotStatus::offline, 1);
    EXPECT_TRUE(Bots::needsYou(r));
    EXPECT_EQ(Bots::botMood(r, kRulesNow), BotMood::waiting);
    EXPECT_EQ(Bots::glanceWord(r, kRulesNow), QStringLiteral("1 unread"));
    EXPECT_EQ(Bots::glanceWord(rulesRow("o", BotStatus::active, 3), kRulesNow), QStringLiteral("3 unread"));
}

TEST(BotsRules, SentenceCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"  thinking ", "Thinking"}, {"on a call", "on a call"}, {"Reviewing", "Reviewing"},
        {"step2", "step2"},          {"réponse", "réponse"},     {"   ", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Bots::sentenceCase(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(BotsRules, StatusWords) {
    struct Case {
        BotStatus status;
        const char* label;
        std::optional<bool> awaiting;
        const char* word;
    };
    const Case cases[] = {
        {BotStatus::idle, "on a call", true, "Waiting for reply"},
        {BotStatus::idle, "on a call", std::nullopt, "on a call"},
        {BotStatus::idle, "  coding  ", std::nullopt, "Coding"},
        {BotStatus::idle, "", std::nullopt, "Ready"},
        {BotStatus::offline, "", std::nullopt, "Offline"},
        {BotStatus::offline, "", true, "Waiting for reply"},
        {BotStatus::waiting, "", true, "Waiting for you"},
        {BotStatus::active, "", std::nullopt, "Working"},
        {BotStatus::active, "drafting", std::nullopt, "Drafting"},
    };
    for (const Case& c : cases) {
        BotRow r = rulesRow("x", c.status);
        r.statusLabel = QString::fromLatin1(c.label);
        r.awaitingReply = c.awaiting;
        EXPECT_EQ(Bots::statusWord(r), QLatin1String(c.word)) << c.label;
    }
}

TEST(BotsRules, RelativeTime) {
    struct Case {
        double ago;
        const char* text;
    };
    const Case cases[] = {
        {59'999, "just now"},         {60'000, "1m ago"},
        {3'599'999, "59m ago"},       {3'600'000, "1h ago"},
        {2159 * 60'000.0, "35h ago"}, {36 * 3'600'000.0, "1d ago"},
        {48 * 3'600'000.0, "2d ago"}, {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bots::relativeTime(rulesAgo(c.ago), kRulesNow), QLatin1String(c.text)) << c.ago;
    EXPECT_EQ(Bots::relativeTime(std::nullopt, kRulesNow), QString());
    EXPECT_EQ(Bots::relativeTime(QStringLiteral("yesterday"), kRulesNow), QString());
}

TEST(BotsRules, Moods) {
    struct Case {
        const char* what;
        BotStatus status;
        std::optional<BotLine::From> from;
        std::optional<double> messageAgo;
        std::optional<QString> activity;
        BotMood mood;
    };
    const double day = 86'400'000;
    const Case cases[] = {
        {"fresh reply", BotStatus::idle, BotLine::From::bot, 4 * 60'000.0, std::nullopt, BotMood::done},
        {"reply at the limit", BotStatus::idle, BotLine::From::bot, Bots::justRepliedMs, std::nullopt,
         BotMood::idle},
        {"the user's message", BotStatus::idle, BotLine::From::you, 60'000.0, std::nullopt, BotMood::idle},
        {"three days and 1 ms", BotStatus::idle, std::nullopt, std::nullopt, rulesAgo(3 * day + 1),
         BotMood::sleepy},
        {"exactly three days", BotStatus::idle, std::nullopt, std::nullopt, rulesAgo(3 * day), BotMood::idle},
        {"unreadable activity", BotStatus::idle, BotLine::From::you, 30 * day, QStringLiteral("soon"),
         BotMood::idle},
        {"no time", BotStatus::idle, std::nullopt, std::nullopt, std::nullopt, BotMood::idle},
        {"offline", BotStatus::offline, std::nullopt, std::nullopt, std::nullopt, BotMood::sleepy},
        {"active", BotStatus::active, std::nullopt, std::nullopt, std::nullopt, BotMood::working},
    };
    for (const Case& c : cases) {
        BotRow r = rulesRow("x", c.status);
        r.lastMessageFrom = c.from;
        if (c.messageAgo) r.lastMessageAt = rulesAgo(*c.messageAgo);
        r.activityAt = c.activity;
        EXPECT_EQ(Bots::botMood(r, kRulesNow), c.mood) << c.what;
    }
}

TEST(BotsRules, GlanceWords) {
    struct Case {
        BotStatus status;
        const char* label;
        std::optional<QString> ask;
        std::optional<QString> activity;
        const char* word;
    };
    const Case cases[] = {
        {BotStatus::active, "Handed to Reviewer", std::nullopt, std::nullopt, "With Reviewer"},
        {BotStatus::active, "handed to reviewer", std::nullopt, std::nullopt, "handed to reviewer"},
        {BotStatus::active, "Writing the weekly summary", std::nullopt, std::nullopt, "Working"},
        {BotStatus::waiting, "", QString(), std::nullopt, "Needs you"},
        {BotStatus::waiting, "checking in", QStringLiteral("Ship it?"), std::nullopt, "Asks you"},
        {BotStatus::waiting, "checking in", std::nullopt, std::nullopt, "checking in"},
        {BotStatus::idle, "", std::nullopt, rulesAgo(4 * 86'400'000.0), "Resting"},
        {BotStatus::offline, "", std::nullopt, std::nullopt, "Offline"},
        {BotStatus::idle, "", std::nullopt, std::nullopt, "Ready"},
    };
    for (const Case& c : cases) {
        BotRow r = rulesRow("x", c.status);
        r.statusLabel = QString::fromLatin1(c.label);
        r.ask = c.ask;
        r.activityAt = c.activity;
        EXPECT_EQ(Bots::glanceWord(r, kRulesNow), QLatin1String(c.word)) << c.label;
    }
    BotRow replied = rulesRow("x", BotStatus::idle);
    replied.lastMessageFrom = BotLine::From::bot;
    replied.lastMessageAt = rulesAgo(60'000);
    EXPECT_EQ(Bots::glanceWord(replied, kRulesNow), QStringLiteral("Just replied"));
    replied.awaitingReply = true;
    EXPECT_EQ(Bots::glanceWord(replied, kRulesNow), QStringLiteral("Awaiting reply"));
}

TEST(BotsRules, EmptyState) {
    EXPECT_EQ(Bots::emptyState(false).title, QStringLiteral("Grok Bot not found"));
    EXPECT_EQ(Bots::emptyState(true).title, QStringLiteral("No bots yet"));
    EXPECT_EQ(Bots::emptyState(std::nullopt), Bots::emptyState(true));
}
