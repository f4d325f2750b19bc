#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Panel/BarFit.h"
#include "VetraCore/Panel/BarHooks.h"

#include <cmath>
#include <gmock/gmock.h>

using namespace vetra;

namespace {

TEST(BarFit, SettleTable) {
    struct Case {
        double room, full;
        QList<double> savings;
        int expected;
    };
    const Case cases[] = {
        {100, 92, {30, 30, 30}, 0}, // fits with exactly 8 points of air
        {99, 92, {30, 30, 30}, 1},
        {10, 200, {30, 30, 30}, 3}, // nothing fits: the last level
        {10, 200, {}, 0},
        {70, 92, {0, 30, 30}, 2}, // a saving of 0 still counts as a level
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarFit::settle(c.room, c.full, c.savings), c.expected) << c.room << " " << c.full;
}

TEST(BarFit, CompactLevelStepsBackOnlyWhenTheWiderContentFits) {
    EXPECT_EQ(BarFit::compactLevel(100, 62, 1, {30, 30, 30}), 0);
    EXPECT_EQ(BarFit::compactLevel(99, 62, 1, {30, 30, 30}), 1);
    EXPECT_EQ(BarFit::compactLevel(100, 62, 1, {std::nullopt, 30, 30}), 1);
    EXPECT_EQ(BarFit::compactLevel(10, 62, 3, {30, 30, 30}), 3); // no level beyond the savings
}

TEST(BarFit, ALevelBeyondTheSavingsIsTheLastOne) {
    struct Case {
        double room, content;
        int level;
        QList<std::optional<double>> savings;
        int expected;
    };
    const Case cases[] = {
        {10, 62, 7, {30, 30, 30}, 3}, {1000, 0, 4, {30, 30, 30}, 3}, // even with room to spare, it steps back
                                                                     // from the last level
        {1000, 0, 5, {}, 0},          {10, 62, 2, {std::nullopt}, 1}, {10, 62, 1000000, {30}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarFit::compactLevel(c.room, c.content, c.level, c.savings), c.expected) << c.level;
}

TEST(Ago, ElapsedTable) {
    const double now = 1'000'000'000'000;
    struct Case {
        std::optional<double> secondsAgo;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, ""}, {59.9, "now"}, {60, "1m"},     {3599, "59m"}, {3600, "1h"},
        {86399, "23h"},     {86400, "1d"}, {-30, "now"},   {NAN, "now"},  {86400 * 400.0, "400d"},
    };
    for (const auto& c : cases) {
        std::optional<double> since;
        if (c.secondsAgo) since = now - *c.secondsAgo * 1000;
        EXPECT_EQ(Ago::text(since, now), QString::fromLatin1(c.expected)) << c.expected;
    }
}

TEST(Ago, TokensTable) {
    const std::pair<qint64, const char*> cases[] = {{999, "999"},     {1000, "1k"},       {1999, "1k"},
                                                    {999999, "999k"}, {1000000, "1.0M"},  {1234567, "1.2M"},
                                                    {1999999, "2.0M"}, {-5, "-5"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(Ago::tokens(count), QString::fromLatin1(text)) << count;
}

TEST(Ago, MoodStateTable) {
    struct Case {
        LiveActivity activity;
        std::optional<QString> tool;
        const char* expected;
    };
    const Case cases[] = {
        {LiveActivity::idle, {}, "sleepy"},
        {LiveActivity::asleep, {}, "sleepy"},
        {LiveActivity::thinking, {}, "thinking"},
        {LiveActivity::tool, QStringLiteral("Edit"), "working"},
        {LiveActivity::tool, QStringLiteral("NotebookEdit"), "working"},
        {LiveActivity::tool, std::nullopt, "working"},
        {LiveActivity::tool, QStringLiteral("Bash"), "tool"},
        {LiveActivity::tool, QStringLiteral("edit"), "tool"},
        {LiveActivity::waiting, {}, "waiting"},
        {LiveActivity::finished, {}, "done"},
    };
    for (const auto& c : cases) {
        LiveSession s;
        s.activity = c.activity;
        s.tool = c.tool;
        EXPECT_EQ(moodState(s), QString::fromLatin1(c.expected)) << c.expected;
    }
}

TEST(BarHooks, OnlyDifferentValuesWakeReaders) {
    BarHooks hooks;
    int woken = 0;
    QObject::connect(&hooks, &BarHooks::changed, [&] { ++woken; });
    hooks.setFocusRunning(false);
    hooks.setMicLevel(0);
    hooks.setAgentsNeed(0);
    EXPECT_EQ(woken, 0);
    hooks.setNowPlaying(QString());
    EXPECT_EQ(woken, 1); // nil to the empty string is a change
    hooks.setNowPlaying(QString());
    hooks.setMicLevel(NAN);
    hooks.setMicLevel(NAN);
    EXPECT_EQ(woken, 2);
}

// What needs the user counts: an approval, a question, a plan; a session that finished its
// turn and waits for a reply, one at work and one idle do not.
TEST(BarNeeds, CountsSessionsWaitingForAnAnswer) {
    QList<LiveSession> list(7);
    list[0].activity = LiveActivity::waiting;
    list[1].activity = LiveActivity::tool;
    list[3].activity = LiveActivity::waiting;
    list[3].waitingFor = WaitReason::approval;
    list[4].activity = LiveActivity::waiting;
    list[4].waitingFor = WaitReason::reply;
    list[5].activity = LiveActivity::waiting;
    list[5].waitingFor = WaitReason::plan;
    list[6].activity = LiveActivity::finished;
    EXPECT_EQ(BarNeeds::agentsWaiting(list), 3);
    EXPECT_EQ(BarNeeds::agentsWaiting({}), 0);
}

} // namespace
