#include "VetraCore/AgentsScreen/AgentsLive.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
const double liveNow = 1'000'000;
std::optional<JSONValue> parsedJson(const char* text) { return JSONValue::parse(QByteArray(text)); }

AgentLive first(const char* item) {
    const auto list = AgentsLive::normaliseLive(parsedJson((QByteArray("[") + item + "]").constData()), liveNow);
    EXPECT_EQ(list.size(), 1) << item;
    return list.value(0);
}

AgentAppSession run(QString id, AgentAppPhase phase, QString cwd = {}, AgentKind agent = AgentKind::codex,
                    double startedAt = 1000) {
    AgentAppSession s;
    s.id = std::move(id);
    s.phase = phase;
    s.cwd = std::move(cwd);
    s.agent = agent;
    s.startedAt = startedAt;
    s.title = "Task";
    s.real = true;
    return s;
}

AgentLive live(QString id, double startedAt = 1000, QString cwd = "/w/api", AgentKind agent = AgentKind::codex) {
    AgentLive l;
    l.id = std::move(id);
    l.agent = agent;
    l.cwd = std::move(cwd);
    l.folder = "api";
    l.startedAt = startedAt;
    l.colour = "#7FD6A8";
    return l;
}
} // namespace

TEST(AgentsLive, SessionColour) {
    EXPECT_EQ(AgentsLive::sessionColour(""), "#6D9EF0");
    EXPECT_EQ(AgentsLive::sessionColour("a"), "#F27BB5");
    EXPECT_EQ(AgentsLive::sessionColour("ab"), "#F2B366");
}

TEST(AgentsLive, AsNumberAndAsState) {
    struct Case {
        const char* value;
        std::optional<double> want;
    };
    const Case numbers[] = {{"12.9", 12.9},  {"\" 12.9 \"", 12.9}, {"\"12.9\"", 12.9}, {"0", {}},
                            {"-5", {}},      {"\"x1\"", {}},       {"\"\"", {}},       {"false", {}},
                            {"true", 1},     {"[1]", {}},          {"null", {}},       {"\"1e400\"", {}}};
    for (const Case& c : numbers)
        EXPECT_EQ(AgentsLive::asNumber(parsedJson(c.value)), c.want) << c.value;
    EXPECT_EQ(AgentsLive::asNumber(std::nullopt), std::nullopt);

    EXPECT_EQ(AgentsLive::asState(parsedJson("\"RUNNING_TOOL\"")), AgentLiveState::tool);
    EXPECT_EQ(AgentsLive::asState(parsedJson("\"permission\"")), AgentLiveState::waiting);
    EXPECT_EQ(AgentsLive::asState(parsedJson("\"assistant\"")), AgentLiveState::thinking);
    EXPECT_EQ(AgentsLive::asState(parsedJson("\"ended\"")), AgentLiveState::finished);
    EXPECT_EQ(AgentsLive::asState(parsedJson("null")), AgentLiveState::idle);
    EXPECT_EQ(AgentsLive::asState(parsedJson("7")), AgentLiveState::idle);
}

TEST(AgentsLive, NormaliseShapes) {
    EXPECT_TRUE(AgentsLive::normaliseLive(std::nullopt, liveNow).isEmpty());
    EXPECT_TRUE(AgentsLive::normaliseLive(parsedJson("3"), liveNow).isEmpty());
    EXPECT_TRUE(AgentsLive::normaliseLive(parsedJson(R"({"other":[]})"), liveNow).isEmpty());
    EXPECT_EQ(AgentsLive::normaliseLive(parsedJson(R"({"sessions":[{"id":"a"},5,{"id":"b"},{"id":"b"}]})"), liveNow).size(), 3);
}

TEST(AgentsLive, NormaliseIds) {
    EXPECT_EQ(first(R"({"sessionId":42})").id, "42");
    EXPECT_EQ(first(R"({"id":null,"sessionId":"s9"})").id, "s9");
    EXPECT_TRUE(AgentsLive::normaliseLive(parsedJson(R"([{"id":"   ","sessionId":"s9"}])"), liveNow).isEmpty());
}

TEST(AgentsLive, NormaliseABareItemGetsEveryDefault) {
    const AgentLive a = first(R"({"id":"a"})");
    AgentLive want;
    want.id = "a";
    want.agent = AgentKind::claude;
    want.folder = "home";
    want.colour = "#F27BB5";
    want.startedAt = liveNow;
    EXPECT_EQ(a, want);
}

TEST(AgentsLive, NormaliseFields) {
    EXPECT_EQ(first(R"({"id":"a","activity":"RUNNING_TOOL"})").activity.state, AgentLiveState::tool);
    EXPECT_EQ(first(R"({"id":"a","activity":{"state":null},"state":"done"})").activity.state, AgentLiveState::finished);
    const AgentLive b = first(R"({"id":"b","activity":{"tool":" Bash "},"lastText":" ls ","tokens":"12.9",
        "turns":0.5,"agent":"Codex","colour":"  ","color":"#111111","source":"both","waitingFor":"plan",
        "runId":" r ","host":{},"cwd":"/a/b/proj/","updatedAt":"77","partial":true})");
    EXPECT_EQ(b.activity.name, "Bash");
    EXPECT_EQ(b.activity.text, "ls");
    EXPECT_EQ(b.tokens, 12);
    EXPECT_EQ(b.turns, 0);
    EXPECT_EQ(b.agent, AgentKind::claude);
    EXPECT_EQ(b.colour, "#111111");
    EXPECT_EQ(b.source, LiveSession::Source::both);
    EXPECT_EQ(b.waitingFor, WaitReason::plan);
    EXPECT_EQ(b.runId, " r ");
    EXPECT_EQ(b.host, (SessionHost{"", false}));
    EXPECT_EQ(b.folder, "proj");
    EXPECT_EQ(b.lastActivityAt, 77);
    EXPECT_TRUE(b.partial);
    EXPECT_EQ(first(R"({"id":"c","tokens":true})").tokens, 1);
    EXPECT_EQ(first(R"({"id":"c","tokens":-5})").tokens, std::nullopt);
    EXPECT_EQ(first(R"({"id":"c","tokens":1e19})").tokens, std::numeric_limits<qint64>::max());
    EXPECT_EQ(first(R"({"id":"c","cwd":"/"})").folder, "home");
    EXPECT_EQ(first(R"({"id":"c","project":" web ","cwd":"/x/y"})").folder, "web");
}

TEST(AgentsLive, NormaliseTailAndWords) {
    const AgentLive a = first(R"({"id":"a","tail":["skip",{"type":"error","text":"bad","ts":5},{"name":"Read"},
        {"kind":"prompt","text":7}],"said":"  hi ","plan":"  ","questions":[{"text":"Q?","options":[" ","x",3]},
        {"text":" "},"z"]})");
    ASSERT_TRUE(a.tail);
    ASSERT_EQ(a.tail->size(), 3);
    EXPECT_EQ(a.tail->at(0), (AgentTailItem{AgentTailItem::Kind::error, std::nullopt, QString("bad"), 5.0}));
    EXPECT_EQ(a.tail->at(1), (AgentTailItem{AgentTailItem::Kind::text, QString("Read"), std::nullopt, std::nullopt}));
    EXPECT_EQ(a.tail->at(2).kind, AgentTailItem::Kind::prompt);
    EXPECT_EQ(a.tail->at(2).text, std::nullopt);
    ASSERT_TRUE(a.words);
    EXPECT_EQ(a.words->said, "  hi ");
    EXPECT_EQ(a.words->plan, std::nullopt);
    EXPECT_EQ(a.words->questions, (QList<LiveQuestion>{{"Q?", QStringList{"x"}}}));
    EXPECT_EQ(first(R"({"id":"a","said":" ","questions":[]})").words, std::nullopt);
}

TEST(AgentsLive, FromNative) {
    LiveSession s;
    s.id = " s1 ";
    s.cwd = "/w/api/";
    s.model = "  ";
    s.startedAt = 0;
    s.lastActivityAt = 50;
    s.tokens = 0;
    s.turns = 3;
    s.activity = LiveActivity::asleep;
    s.tool = " ";
    s.detail = " Bash ls ";
    s.tail = {{LiveTailItem::Kind::tool, QString("Bash"), "ls", 0.0}, {LiveTailItem::Kind::prompt, {}, "go", 9.0}};
    s.said = "  ";
    s.questions = QList<LiveQuestion>{{" ", {}}};
    s.call = "rm -rf x";
    const auto a = AgentsLive::fromNative(s, liveNow);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, "s1");
    EXPECT_EQ(a->folder, "api");
    EXPECT_EQ(a->model, std::nullopt);
    EXPECT_EQ(a->startedAt, liveNow);
    EXPECT_EQ(a->lastActivityAt, 50);
    EXPECT_EQ(a->tokens, std::nullopt);
    EXPECT_EQ(a->turns, 3);
    EXPECT_EQ(a->activity, (AgentActivity{AgentLiveState::idle, std::nullopt, QString("Bash ls")}));
    EXPECT_EQ(a->colour, AgentsLive::sessionColour("s1"));
    ASSERT_TRUE(a->tail);
    EXPECT_EQ(a->tail->at(0).at, std::nullopt);
    EXPECT_EQ(a->tail->at(1).at, 9.0);
    EXPECT_EQ(a->words, (AgentWords{{}, {}, {}, QString("rm -rf x")}));

    LiveSession blank;
    blank.id = "  ";
    EXPECT_EQ(AgentsLive::fromNative(QList<LiveSession>{blank, s}, liveNow).size(), 1);
}

TEST(AgentsLive, PairingByTimeWindowAndIds) {
    const auto pairs = [](const AgentAppSession& r, const AgentLive& l) {
        const auto rows = AgentsLive::mergeSessions({r}, {l});
        return rows.size() == 1;
    };
    EXPECT_TRUE(pairs(run("r", AgentAppPhase::running, "/w/api"), live("x", 30'999)));
    EXPECT_FALSE(pairs(run("r", AgentAppPhase::running, "/w/api"), live("x", 31'000)));
    EXPECT_FALSE(pairs(run("r", AgentAppPhase::running, "/w/api"), live("x", 1000, "/w/api", AgentKind::claude)));
    EXPECT_FALSE(pairs(run("r", AgentAppPhase::running, ""), live("x", 1000, "")));
    EXPECT_FALSE(pairs(run("r", AgentAppPhase::done, "/w/api"), live("x", 1000)));
    EXPECT_TRUE(pairs(run("r", AgentAppPhase::done, "/w/api"), live("r", 1000)));
    AgentLive byRun = live("x", 1000, "/elsewhere");
    byRun.runId = "r";
    EXPECT_TRUE(pairs(run("r", AgentAppPhase::done), byRun));
}

TEST(AgentsLive, OneSessionPairsWithTheFirstRunOnly) {
    AgentLive l = live("x");
    l.activity = {AgentLiveState::tool, QString("Read"), QString("Read a.txt")};
    l.waitingFor = WaitReason::approval;
    l.lastActivityAt = 5000;
    const auto rows = AgentsLive::mergeSessions(
        {run("r1", AgentAppPhase::running, "/w/api"), run("r2", AgentAppPhase::running, "/w/api")}, {l});
    ASSERT_EQ(rows.size(), 2);
    const AgentRow& r1 = rows[0].key == "app:r1" ? rows[0] : rows[1];
    const AgentRow& r2 = rows[0].key == "app:r1" ? rows[1] : rows[0];
    EXPECT_EQ(r1.resumeId, "x");
    EXPECT_EQ(r1.activity, l.activity); // from the partner
    EXPECT_EQ(r1.waitingFor, WaitReason::approval);
    EXPECT_EQ(r1.colour, "#7FD6A8");
    EXPECT_EQ(r1.lastActivityAt, 5000);
    EXPECT_TRUE(r1.canStop);
    EXPECT_FALSE(r1.sample);
    EXPECT_EQ(r2.resumeId, "r2");
    EXPECT_EQ(r2.activity.state, AgentLiveState::thinking);
    EXPECT_EQ(r2.colour, AgentsLive::sessionColour("r2"));
    EXPECT_EQ(r2.lastActivityAt, std::nullopt);
}

TEST(AgentsLive, AWaitingRunKeepsItsOwnActivity) {
    AgentAppSession r = run("r", AgentAppPhase::waiting, "/w/api");
    r.askingFor = "Bash";
    AgentLive l = live("x");
    l.activity.state = AgentLiveState::tool;
    l.waitingFor = WaitReason::approval;
    const auto rows = AgentsLive::mergeSessions({r}, {l});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].activity, (AgentActivity{AgentLiveState::waiting, QString("Bash"), QString("Bash")}));
    EXPECT_EQ(rows[0].waitingFor, std::nullopt);
}

TEST(AgentsLive, RowsSortWaitingThenLiveThenFinishedKeepingTies) {
    AgentAppSession done = run("d", AgentAppPhase::done);
    AgentAppSession idleRun = run("i", AgentAppPhase::running);
    idleRun.startedAt = 2000;
    AgentLive finished = live("f", 9000);
    finished.activity.state = AgentLiveState::finished;
    AgentLive waiting = live("w", 10);
    waiting.activity.state = AgentLiveState::waiting;
    AgentLive idle = live("e", 2000, "/other");
    const auto rows = AgentsLive::mergeSessions({done, idleRun}, {finished, waiting, idle});
    QStringList keys;
    for (const AgentRow& r : rows)
        keys << r.key;
    EXPECT_EQ(keys, (QStringList{"live:w", "app:i", "live:e", "live:f", "app:d"}));
    const AgentRow& ext = rows[2];
    EXPECT_EQ(ext.origin, AgentRow::Origin::external);
    EXPECT_EQ(ext.title, "api");
    EXPECT_FALSE(ext.canStop);
    EXPECT_EQ(ext.appId, std::nullopt);
}

TEST(AgentsLive, PhasesAndPredicates) {
    AgentRow r;
    struct Case {
        AgentLiveState state;
        std::optional<QString> text;
        AgentAppPhase phase;
        bool live, busy;
        int rank;
    };
    const Case cases[] = {
        {AgentLiveState::idle, {}, AgentAppPhase::running, true, false, 1},
        {AgentLiveState::tool, {}, AgentAppPhase::running, true, true, 1},
        {AgentLiveState::waiting, {}, AgentAppPhase::waiting, true, true, 0},
        {AgentLiveState::finished, QString("failed"), AgentAppPhase::failed, false, false, 2},
        {AgentLiveState::finished, QString("stopped"), AgentAppPhase::stopped, false, false, 2},
        {AgentLiveState::finished, {}, AgentAppPhase::done, false, false, 2},
    };
    for (const Case& c : cases) {
        r.activity = {c.state, std::nullopt, c.text};
        EXPECT_EQ(AgentsLive::petPhase(r), c.phase);
        EXPECT_EQ(AgentsLive::isLive(r), c.live);
        EXPECT_EQ(AgentsLive::isBusy(r), c.busy);
        EXPECT_EQ(AgentsLive::rank(r), c.rank);
    }
}

TEST(AgentsLive, StableSortedKeepsTiesAndTheInput) {
    const QList<int> in{3, 1, 2, 1};
    const QList<QPair<int, int>> tagged{{1, 0}, {0, 1}, {1, 2}, {0, 3}};
    const auto out = AgentsLive::stableSorted(tagged, [](auto a, auto b) -> double { return a.first - b.first; });
    EXPECT_EQ(out, (QList<QPair<int, int>>{{0, 1}, {0, 3}, {1, 0}, {1, 2}}));
    const auto nan = AgentsLive::stableSorted(in, [](int, int) { return std::nan(""); });
    EXPECT_EQ(nan, in);
}
