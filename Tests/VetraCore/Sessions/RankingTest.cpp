#include "VetraCore/Sessions/Ranking.h"

#include "SessionsFixtures.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

LiveSession session(const QString& id, LiveActivity activity, double last) {
    LiveSession s;
    s.id = id;
    s.activity = activity;
    s.lastActivityAt = last;
    return s;
}

TEST(RankingSort, WorkingThenWaitingThenRestingStable) {
    QList<LiveSession> list = {
        session("idle-a", LiveActivity::idle, 5),      session("old-tool", LiveActivity::tool, 1),
        session("wait", LiveActivity::waiting, 100),   session("idle-b", LiveActivity::idle, 5),
        session("done", LiveActivity::finished, 1000), session("think", LiveActivity::thinking, 50),
        session("sleep", LiveActivity::asleep, 999)};
    Ranking::sort(list);
    EXPECT_EQ(ids(list), (QStringList{"think", "old-tool", "wait", "idle-a", "idle-b", "sleep", "done"}));
}

TEST(RankingColors, SixSessionsOfOneHashShareThePaletteInOrder) {
    // Find six ids that all hash to the first palette colour.
    QList<LiveSession> list;
    for (int i = 0; list.size() < 6; ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        if (SessionColors::forSession(id) == SessionColors::all()[0])
            list.append(session(id, LiveActivity::idle, 0));
    }
    Ranking::assignColors(list);
    QStringList colors;
    for (const auto& s : list)
        colors.append(s.color);
    const auto& p = SessionColors::all();
    EXPECT_EQ(colors, (QStringList{p[0], p[1], p[2], p[3], p[4], p[0]}));
}

TEST(RankingSame, IgnoresWhatTheUserCannotSee) {
    LiveSession a = session("x", LiveActivity::tool, 1);
    a.tail = {LiveTailItem{LiveTailItem::Kind::text, std::nullopt, QStringLiteral("abc"), 5.0}};
    LiveSession b = a;
    b.lastActivityAt = 99;
    b.tool = QStringLiteral("Bash");
    EXPECT_TRUE(Ranking::same({a}, {b}));

    b.tail.last().text = QStringLiteral("abcd");
    EXPECT_FALSE(Ranking::same({a}, {b}));

    LiveSession c = a;
    c.questions = QList<LiveQuestion>();
    EXPECT_TRUE(Ranking::same({a}, {c}));
    c.host = SessionHost{QStringLiteral("Konsole"), false};
    EXPECT_FALSE(Ranking::same({a}, {c}));
    EXPECT_FALSE(Ranking::same({a}, {a, a}));
}

TEST(RankingTailMark, NamesTheEndOfTheTail) {
    LiveSession s;
    EXPECT_EQ(Ranking::tailMark(s), QString());
    s.tail = {
        LiveTailItem{LiveTailItem::Kind::tool, QStringLiteral("Bash"), QString::fromUtf8("ls é"), 12.0}};
    EXPECT_EQ(Ranking::tailMark(s), QStringLiteral("1|12|tool|4"));
}

} // namespace
