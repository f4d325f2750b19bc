#include "VetraCore/AgentsScreen/AgentsModel.h"

#include <gtest/gtest.h>

using namespace vetra;
using AgentsModel::Tense;

namespace {
AgentRow row(QString key, AgentLiveState state, AgentRow::Origin origin = AgentRow::Origin::external) {
    AgentRow r;
    r.key = std::move(key);
    r.origin = origin;
    r.activity.state = state;
    return r;
}

QStringList keysOf(const QList<AgentRow>& rows) {
    QStringList out;
    for (const AgentRow& r : rows)
        out << r.key;
    return out;
}
} // namespace

TEST(AgentsModelToolWords, Table) {
    struct Case {
        std::optional<QString> tool;
        std::optional<QString> detail;
        Tense tense;
        const char* want;
    };
    const QString longName = QString(45, QChar('n'));
    const Case cases[] = {
        {QString(" Bash "), QString("rm -rf /"), Tense::ask, "run a command"},
        {std::nullopt, std::nullopt, Tense::now, "Using a tool"},
        {QString("  "), std::nullopt, Tense::past, "Used a tool"},
        {QString("Edit"), QString("/tmp/project/src/report.txt"), Tense::past, "Edited report.txt"},
        {QString("Edit"), QString("C:\\dir\\notes.txt"), Tense::past, "Edited notes.txt"},
        {QString("Edit"), std::nullopt, Tense::past, "Edited a file"},
        {QString("Grep"), QString("fix   me"), Tense::past, "Searched for \u201Cfix me\u201D"},
        {QString("Grep"), QString("   "), Tense::now, "Searching the code"},
        {QString("WebFetch"), QString("https://WWW.Example.COM/a?b"), Tense::past, "Opened example.com"},
        {QString("WebFetch"), QString("example.com/a"), Tense::past, "Opened a web page"},
        {QString("WebSearch"), QString("qt 6"), Tense::ask, "search the web for \u201Cqt 6\u201D"},
        {QString("mcp__tracker__create_issue"), std::nullopt, Tense::past, "Used create issue"},
        {QString("mcp__"), std::nullopt, Tense::past, "Used mcp__"},
        {QString("Foo"), std::nullopt, Tense::past, "Used Foo"},
        {QString("bash"), std::nullopt, Tense::now, "Using bash"},
        {QString("Task"), QString("  review the diff "), Tense::now, "Running a subagent: review the diff"},
        {QString("Agent"), std::nullopt, Tense::ask, "start a subagent"},
        {QString("TodoWrite"), std::nullopt, Tense::now, "Updating its to-do list"},
        {QString("KillShell"), std::nullopt, Tense::past, "Stopped a command"},
        {QString("apply_patch"), QString("a/b.rs"), Tense::now, "Editing b.rs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentsModel::toolWords(c.tool, c.detail, c.tense), c.want)
            << c.tool.value_or("-").toStdString() << " / " << c.detail.value_or("-").toStdString();
    EXPECT_EQ(AgentsModel::toolWords(QString("Write"), QString("/a/") + longName, Tense::ask),
              "write " + QString(39, QChar('n')) + "\u2026");
    EXPECT_EQ(AgentsModel::toolWords(QString("Write"), QString("/a/") + QString(40, QChar('n')), Tense::ask),
              "write " + QString(40, QChar('n')));
    EXPECT_EQ(AgentsModel::toolWords(QString("Grep"), QString(40, QChar('g')), Tense::past),
              "Searched for \u201C" + QString(31, QChar('g')) + "\u2026\u201D");
}

TEST(AgentsModel, UrgencyPhaseAndMascot) {
    AgentRow ask = row("app:1", AgentLiveState::waiting, AgentRow::Origin::app);
    ask.canStop = true;
    EXPECT_EQ(AgentsModel::urgency(ask), AgentUrgency::ask);
    EXPECT_EQ(AgentsModel::urgency(row("live:1", AgentLiveState::waiting)), AgentUrgency::turn);
    EXPECT_EQ(AgentsModel::urgency(row("live:1", AgentLiveState::thinking)), AgentUrgency::working);
    EXPECT_TRUE(AgentsModel::needsYou(ask));
    EXPECT_FALSE(AgentsModel::needsYou(row("live:1", AgentLiveState::tool)));
    AgentRow tool = row("live:1", AgentLiveState::tool);
    tool.activity.name = "Edit";
    EXPECT_EQ(AgentsModel::phaseOf(tool), AgentPhase::running);
    EXPECT_EQ(AgentsModel::mascotState(tool), "working");
    tool.activity.name = "Read";
    EXPECT_EQ(AgentsModel::mascotState(tool), "tool");
    AgentRow failed = row("live:1", AgentLiveState::finished);
    failed.activity.text = "failed";
    EXPECT_EQ(AgentsModel::mascotState(failed), "error");
}

TEST(AgentsModel, OrderSessions) {
    AgentRow ask = row("app:a", AgentLiveState::waiting, AgentRow::Origin::app);
    ask.canStop = true;
    AgentRow turn = row("live:t", AgentLiveState::waiting);
    turn.lastActivityAt = 9e9;
    AgentRow working = row("live:w", AgentLiveState::tool);
    working.startedAt = 100;
    AgentRow idle = row("live:i", AgentLiveState::idle);
    idle.startedAt = 200;
    AgentRow doneOld = row("live:d1", AgentLiveState::finished);
    doneOld.endedAt = 10;
    AgentRow doneNew = row("live:d2", AgentLiveState::finished);
    doneNew.lastActivityAt = 20;
    AgentRow tieB = row("live:b", AgentLiveState::thinking);
    AgentRow tieA = row("live:a", AgentLiveState::thinking);
    EXPECT_EQ(keysOf(AgentsModel::orderSessions({doneOld, tieB, working, doneNew, idle, turn, tieA, ask})),
              (QStringList{"app:a", "live:t", "live:i", "live:w", "live:a", "live:b", "live:d2", "live:d1"}));
}

TEST(AgentsModel, Headline) {
    EXPECT_EQ(AgentsModel::headline({}), (AgentsModel::Headline{0, 0, 0, "Nothing running"}));
    EXPECT_EQ(AgentsModel::headline({row("live:1", AgentLiveState::waiting)}).words, "1 running, 1 needs you");
    AgentRow ask = row("app:a", AgentLiveState::waiting, AgentRow::Origin::app);
    ask.canStop = true;
    const auto h = AgentsModel::headline({ask, row("live:1", AgentLiveState::waiting), row("live:2", AgentLiveState::idle),
                                          row("live:3", AgentLiveState::finished)});
    EXPECT_EQ(h, (AgentsModel::Headline{3, 2, 1, "3 running, 2 need you"}));
    EXPECT_EQ(AgentsModel::headline({row("live:2", AgentLiveState::idle)}).words, "1 running");
}

TEST(AgentsModel, CompactAndMeters) {
    const std::pair<double, const char*> cases[] = {{999, "999"},       {1234, "1.2k"}, {12345, "12k"},
                                                    {1'500'000, "1.5M"}, {25e6, "25M"},  {0.5, "0.5"}};
    for (const auto& [x, want] : cases)
        EXPECT_EQ(AgentsModel::compact(x), want) << x;
    EXPECT_EQ(AgentsModel::meterWords(1234, 2'000'000, "learned", 1.7),
              (AgentsModel::Meter{"1.2k used", "100% of your busiest (2.0M)", 100, true}));
    const auto m = AgentsModel::meterWords(1234, 2'000'000, "official", 0.005);
    EXPECT_EQ(m.headline, "1.2k of 2.0M");
    EXPECT_EQ(m.against, "1% of your limit");
    EXPECT_EQ(AgentsModel::meterWords(1, 2, "x", std::nan("")).percent, 100);
    EXPECT_EQ(AgentsModel::meterWords(1, 2, "x", -3).percent, 0);
}

TEST(AgentsModel, ViewSelection) {
    using A = AgentsViewAction;
    using D = AgentsViewAction::Direction;
    AgentsViewState s = AgentsModel::reduceView(AgentsModel::initialView(), A::rows({"a", "b", "c"}));
    EXPECT_EQ(s.selected, std::nullopt);
    EXPECT_EQ(AgentsModel::reduceView(s, A::move(D::prev)).selected, "a");
    s = AgentsModel::reduceView(s, A::select("c"));
    EXPECT_EQ(AgentsModel::reduceView(s, A::move(D::next)).selected, "c");
    EXPECT_EQ(AgentsModel::reduceView(s, A::move(D::first)).selected, "a");
    EXPECT_EQ(AgentsModel::reduceView(s, A::select("zz")), s);
    s = AgentsModel::reduceView(s, A::select("b"));
    EXPECT_EQ(AgentsModel::reduceView(s, A::rows({"a", "c"})).selected, "c");  // next after it
    EXPECT_EQ(AgentsModel::reduceView(s, A::rows({"a", "x"})).selected, "a");  // else nearest before
    EXPECT_EQ(AgentsModel::reduceView(s, A::rows({"x", "y"})).selected, "x");  // else the first new key
    EXPECT_EQ(AgentsModel::reduceView(s, A::rows({})).selected, std::nullopt);
    EXPECT_EQ(AgentsModel::reduceView(AgentsViewState{{}, {}}, A::move(D::next)), (AgentsViewState{{}, {}}));
}

TEST(AgentsModel, KeyForId) {
    AgentRow app = row("app:r1", AgentLiveState::thinking, AgentRow::Origin::app);
    app.appId = "r1";
    app.resumeId = "s7";
    AgentRow ext = row("live:s9", AgentLiveState::idle);
    ext.resumeId = "s9";
    const QList<AgentRow> rows{app, ext};
    EXPECT_EQ(AgentsModel::keyForId(rows, "r1"), "app:r1");
    EXPECT_EQ(AgentsModel::keyForId(rows, "s7"), "app:r1");
    EXPECT_EQ(AgentsModel::keyForId(rows, "live:s9"), "live:s9");
    EXPECT_EQ(AgentsModel::keyForId(rows, "s9"), "live:s9");
    EXPECT_EQ(AgentsModel::keyForId(rows, "nope"), std::nullopt);
}
