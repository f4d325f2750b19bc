#include "VetraCore/AgentsScreen/AgentsModel.h"

#include <gtest/gtest.h>

using namespace vetra;
using EK = AgentEvent::Kind;
using FK = AgentFeedEntry::Kind;

namespace {
AgentEvent ev(EK kind, QString runId = "r") {
    AgentEvent e;
    e.runId = std::move(runId);
    e.kind = kind;
    return e;
}

AgentEvent tool(std::optional<QString> useId, QString name = "Read", QString input = "a.txt") {
    AgentEvent e = ev(EK::tool);
    e.toolUseId = std::move(useId);
    e.toolName = std::move(name);
    e.toolInput = std::move(input);
    return e;
}

AgentEvent permission(QString requestId) {
    AgentEvent e = ev(EK::permission);
    e.requestId = std::move(requestId);
    e.toolName = "Bash";
    e.toolInput = "rm x";
    return e;
}

AgentEvent answer(QString requestId, bool refused = false) {
    AgentEvent e = ev(EK::answer);
    e.requestId = std::move(requestId);
    if (refused) e.isError = true;
    return e;
}
} // namespace

TEST(AgentsModelRuns, EventJSON) {
    const auto decoded = fromJSON<AgentEvent>(*JSONValue::parse(
        QByteArray(R"({"runId":"r","kind":"tool_result","toolUseId":"t1","isError":null,"agent":"codex","tokens":5})")));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, EK::toolResult);
    EXPECT_EQ(decoded->isError, std::nullopt);
    EXPECT_EQ(decoded->agent, AgentKind::codex);
    EXPECT_EQ(fromJSON<AgentEvent>(*toJSON(*decoded)), decoded);
    const char* bad[] = {R"({"kind":"text"})", R"({"runId":"r"})", R"({"runId":"r","kind":"toolResult"})",
                         R"({"runId":"r","kind":"text","agent":"bard"})", R"({"runId":"r","kind":"text","text":5})"};
    for (const char* b : bad)
        EXPECT_FALSE(fromJSON<AgentEvent>(*JSONValue::parse(QByteArray(b)))) << b;
}

TEST(AgentsModelRuns, AFirstToolEventCreatesTheRun) {
    AgentAppRuns runs;
    AgentsModel::applyEvent(runs, tool(QString("")), 50);
    const auto run = runs.get("r");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->title, "A run");
    EXPECT_EQ(run->agent, AgentKind::claude);
    EXPECT_EQ(run->startedAt, 50);
    ASSERT_EQ(run->feed.size(), 1);
    EXPECT_EQ(run->feed[0].id, "1");
    EXPECT_EQ(run->feed[0].state, AgentFeedEntry::ToolState::running);

    AgentAppRuns other;
    AgentEvent start = ev(EK::start);
    start.real = true;
    start.agent = AgentKind::codex;
    start.cwd = "/w";
    AgentsModel::applyEvent(other, start, 1);
    AgentsModel::applyEvent(other, tool(std::nullopt), 2);
    AgentsModel::applyEvent(other, tool(std::nullopt), 3);
    const auto r = *other.get("r");
    EXPECT_TRUE(r.real);
    EXPECT_EQ(r.agent, AgentKind::codex);
    EXPECT_EQ(r.title, "A run");
    EXPECT_EQ(r.cwd, "/w");
    EXPECT_EQ(r.feed[0].id, "2");
    EXPECT_EQ(r.feed[1].id, "3");
    EXPECT_EQ(r.seen, 3);
}

TEST(AgentsModelRuns, TextsResultsAndTheFeedLimit) {
    AgentAppRuns runs;
    AgentEvent text = ev(EK::text);
    text.text = "  " + QString(5000, QChar('x')) + " ";
    AgentsModel::applyEvent(runs, text, 1);
    text.text = " \n ";
    AgentsModel::applyEvent(runs, text, 2);
    ASSERT_EQ(runs.get("r")->feed.size(), 1);
    EXPECT_EQ(runs.get("r")->feed[0].text, QString(1200, QChar('x')));

    AgentsModel::applyEvent(runs, tool(QString("t1")), 3);
    AgentEvent orphan = ev(EK::toolResult);
    orphan.text = "output";
    AgentsModel::applyEvent(runs, orphan, 4); // no tool use id: never matches, kept as text
    AgentEvent result = ev(EK::toolResult);
    result.toolUseId = "t1";
    result.isError = true;
    result.text = "denied";
    AgentsModel::applyEvent(runs, result, 5);
    auto feed = runs.get("r")->feed;
    ASSERT_EQ(feed.size(), 3);
    EXPECT_EQ(feed[1].state, AgentFeedEntry::ToolState::failed);
    EXPECT_EQ(feed[1].result, "denied");
    EXPECT_EQ(feed[2].kind, FK::text);
    EXPECT_EQ(feed[2].text, "output");

    for (int i = 0; i < 200; ++i)
        AgentsModel::applyEvent(runs, tool(QString("u%1").arg(i)), 10 + i);
    feed = runs.get("r")->feed;
    EXPECT_EQ(feed.size(), 200);
    EXPECT_EQ(feed.first().id, "u0");
    EXPECT_EQ(feed.last().id, "u199");
}

TEST(AgentsModelRuns, AsksAnswersAndTheEnd) {
    AgentAppRuns runs;
    AgentsModel::applyEvent(runs, permission("q1"), 1);
    AgentsModel::applyEvent(runs, permission("q2"), 2);
    EXPECT_EQ(runs.get("r")->phase, AgentAppPhase::waiting);
    AgentsModel::applyEvent(runs, answer("q1"), 3);
    EXPECT_EQ(runs.get("r")->phase, AgentAppPhase::waiting);
    auto run = *runs.get("r");
    EXPECT_EQ(AgentsModel::pendingAsk(&run)->requestId, "q2");
    EXPECT_EQ(AgentsModel::toAppSession(run).askingFor, "Bash");
    AgentsModel::applyEvent(runs, answer("q2", true), 4);
    AgentsModel::applyEvent(runs, answer("q2"), 5); // already answered: stays deny
    run = *runs.get("r");
    EXPECT_EQ(run.phase, AgentAppPhase::running);
    EXPECT_EQ(run.feed[0].id, "ask:q1");
    EXPECT_EQ(run.feed[0].decision, AgentFeedEntry::Decision::allow);
    EXPECT_EQ(run.feed[1].decision, AgentFeedEntry::Decision::deny);

    AgentsModel::applyEvent(runs, permission("q3"), 6);
    AgentsModel::applyEvent(runs, tool(QString("t9")), 7);
    EXPECT_EQ(AgentsModel::toAppSession(*runs.get("r")).runningTool, "Read");
    AgentEvent done = ev(EK::done);
    done.text = "Stopped.";
    done.isError = true;
    done.tokens = 0;
    done.turns = 4;
    AgentsModel::applyEvent(runs, done, 8);
    run = *runs.get("r");
    EXPECT_EQ(run.phase, AgentAppPhase::stopped);
    EXPECT_EQ(run.endedAt, 8);
    EXPECT_EQ(run.tokens, std::nullopt);
    EXPECT_EQ(run.turns, 4);
    EXPECT_EQ(AgentsModel::pendingAsk(&run), std::nullopt);
    EXPECT_EQ(run.feed[3].state, AgentFeedEntry::ToolState::ran);
    EXPECT_EQ(run.feed.last().kind, FK::end);
    EXPECT_TRUE(run.feed.last().failed);
    EXPECT_EQ(AgentsModel::toAppSession(run).runningTool, std::nullopt);

    AgentAppRuns lower;
    AgentEvent stopped = ev(EK::done);
    stopped.text = "stopped";
    stopped.isError = true;
    AgentsModel::applyEvent(lower, stopped, 1);
    EXPECT_EQ(lower.get("r")->phase, AgentAppPhase::failed);
    AgentsModel::applyEvent(lower, ev(EK::error), 2);
    EXPECT_EQ(lower.get("r")->feed.last().text, "Something went wrong");
    EXPECT_EQ(lower.get("r")->phase, AgentAppPhase::failed);
}

TEST(AgentsModelRuns, ListingAndExpiry) {
    AgentAppRuns runs;
    for (const char* id : {"a", "b", "c"})
        AgentsModel::applyEvent(runs, ev(EK::start, id), 0);
    AgentsModel::applyEvent(runs, ev(EK::done, "a"), 1000);
    AgentsModel::applyEvent(runs, ev(EK::done, "b"), 2000);
    EXPECT_EQ(AgentsModel::nextExpiry(runs, 1500), 3'601'000);
    EXPECT_EQ(AgentsModel::nextExpiry(runs, 3'601'000), 3'602'000);
    EXPECT_EQ(AgentsModel::nextExpiry(runs, 4e6), std::nullopt);
    EXPECT_EQ(AgentsModel::buildRows(runs, {}, 3'601'000).size(), 2); // a has gone
    EXPECT_EQ(AgentsModel::buildRows(runs, {}, 3'600'999).size(), 3);

    AgentAppRun endless = *runs.get("c");
    endless.endedAt = 0;
    endless.phase = AgentAppPhase::done;
    runs.set("c", endless);
    EXPECT_EQ(AgentsModel::buildRows(runs, {}, 1e12).size(), 1);
    EXPECT_EQ(AgentsModel::nextExpiry(runs, 1e12), std::nullopt);

    runs.set("b", std::nullopt);
    EXPECT_EQ(runs.order(), (QStringList{"a", "c"}));
    runs.set("b", endless);
    EXPECT_EQ(runs.order(), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(runs.count(), 3);
}

TEST(AgentsModelRuns, FeedOfAnExternalRowComesFromItsTail) {
    AgentRow row;
    row.activity.state = AgentLiveState::tool;
    row.tail = QList<AgentTailItem>{{AgentTailItem::Kind::tool, QString("Read"), QString("a"), 5.0},
                                    {AgentTailItem::Kind::prompt, {}, QString("go"), 1.5},
                                    {AgentTailItem::Kind::tool, {}, {}, std::nullopt},
                                    {AgentTailItem::Kind::error, {}, QString("bad"), 7.0}};
    const auto feed = AgentsModel::feedFor(row, nullptr);
    ASSERT_EQ(feed.size(), 4);
    EXPECT_EQ(feed[0].id, "t3:7");
    EXPECT_EQ(feed[0].kind, FK::error);
    EXPECT_EQ(feed[1].id, "t2:");
    EXPECT_EQ(feed[1].name, "Tool");
    EXPECT_EQ(feed[1].state, AgentFeedEntry::ToolState::running);
    EXPECT_EQ(feed[2].id, "t1:1.5");
    EXPECT_EQ(feed[3].state, AgentFeedEntry::ToolState::ran);
    row.activity.state = AgentLiveState::thinking;
    EXPECT_EQ(AgentsModel::feedFor(row, nullptr)[1].state, AgentFeedEntry::ToolState::ran);
}
