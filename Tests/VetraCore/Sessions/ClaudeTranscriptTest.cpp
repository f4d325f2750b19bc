#include "VetraCore/Sessions/ClaudeTranscript.h"

#include "FoldTable.h"
#include "VetraCore/Support/Clock.h"

using namespace vetra;
using namespace vetra::test;

namespace {

TranscriptState foldOne(TranscriptState s, const char* line) {
    return foldOneLine(Transcript::foldClaude, std::move(s), line);
}

double at(const char* iso) { return *Clock::parseISO(QString::fromLatin1(iso)); }

} // namespace

TEST(ClaudeTranscriptTest, SessionFixtureFoldTable) {
    const QStringList lines = fixtureLines("claude-session.jsonl");
    ASSERT_EQ(lines.size(), 23);
    const std::vector<FoldRow> table = {
        {0, none, none, none, none, none, 0, 0, ""},
        {1, K::user, false, none, S("Fix the flaky login test"), S("u-01"), 1, 0, ""},
        {2, K::user, false, none, S("Fix the flaky login test"), S("u-01"), 1, 0, ""},
        {3, K::assistantText, false, none, S("I'll look at the test first."), S("a-03"), 1, 1240, ""},
        {4, K::assistantTool, false, S("Read"), S("login.spec.ts"), S("toolu_01"), 1, 1270, "tool"},
        {5, K::toolResult, false, S("Read"), S("login.spec.ts"), S("u-05"), 1, 1270, ""},
        {6, K::assistantTool, false, S("Bash"), S("npm test -- login"), S("toolu_02"), 1, 1280, "tool"},
        {7, K::assistantTool, false, S("Bash"), S("npm test -- login"), S("toolu_02"), 1, 1280, "tool"},
        {8, K::toolResult, false, S("Bash"), S("npm test -- login"), S("u-08"), 1, 1280, ""},
        {9, K::assistantTool, false, S("Task"), S("Audit other specs"), S("toolu_03"), 1, 1290, "tool"},
        {10, K::toolResult, false, S("Task"), S("Audit other specs"), S("u-10"), 1, 1290, ""},
        {11, K::assistantTool, false, S("AskUserQuestion"), S("How long may the test wait for the cookie?"),
         S("toolu_04"), 1, 1292, "answer"},
        {12, K::toolResult, false, S("AskUserQuestion"), S("How long may the test wait for the cookie?"),
         S("u-12"), 1, 1292, ""},
        {13, K::assistantTool, false, S("ExitPlanMode"), S("Stabilise the login test"), S("toolu_05"), 1,
         1294, "plan"},
        {14, K::interrupted, false, S("ExitPlanMode"), S("Stabilise the login test"), S("u-14"), 1, 1294, ""},
        {15, K::user, false, S("ExitPlanMode"), S("Go ahead, but keep the retry at 3"), S("u-15"), 2, 1294,
         ""},
        {16, K::assistantText, false, S("ExitPlanMode"),
         S("API Error: 529 {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\"}}"), S("a-16"), 2,
         1294, ""},
        {17, K::assistantText, false, S("ExitPlanMode"),
         S("Done: the test now waits for the session cookie and retries up to 3 tim…"), S("a-17"), 2, 1444,
         ""},
        {18, K::assistantText, true, S("ExitPlanMode"),
         S("Done: the test now waits for the session cookie and retries up to 3 tim…"), S("a-17"), 2, 1444,
         "reply"},
        {19, K::assistantText, true, S("ExitPlanMode"),
         S("Done: the test now waits for the session cookie and retries up to 3 tim…"), S("a-17"), 2, 1444,
         "reply"},
        {20, K::woken, false, S("ExitPlanMode"),
         S("Done: the test now waits for the session cookie and retries up to 3 tim…"), S("u-20"), 2, 1444,
         ""},
        {22, K::woken, false, S("ExitPlanMode"),
         S("Done: the test now waits for the session cookie and retries up to 3 tim…"), S("u-20"), 2, 1444,
         ""},
    };
    TranscriptState state;
    std::optional<TranscriptState> afterAgent, afterQueue;
    checkFoldTable(
        lines, table, lineByLine(Transcript::foldClaude),
        [&](int index, TranscriptState& s) {
            if (index == 10) afterAgent = s;
            if (index == 19) afterQueue = s;
            if (index == 4) {
                EXPECT_EQ(s.pendingRaw,
                          (PendingCall{{}, {}, QString("/home/dana/src/shop/tests/login.spec.ts")}));
                EXPECT_EQ(s.saidRaw, QString("I'll look at the test first."));
                EXPECT_EQ(s.lastStop, QString("tool_use"));
            }
            if (index == 11) {
                ASSERT_TRUE(s.pendingRaw && s.pendingRaw->questions);
                EXPECT_EQ(s.pendingRaw->questions->first().options, (QStringList{"5 seconds", "15 seconds"}));
            }
            if (index == 13) {
                EXPECT_EQ(s.model, QString("Opus"));
            }
            if (index == 16) {
                EXPECT_EQ(s.lastError, true);
            }
            if (index == 17) {
                EXPECT_FALSE(s.lastError);
            }
        },
        state);

    EXPECT_EQ(state.cwd, QString("/home/dana/src/shop"));
    EXPECT_EQ(state.rev, 19);
    EXPECT_EQ(state.lastAt, at("2025-10-14T09:05:01.000Z"));
    EXPECT_EQ(state.turnEndedAt, at("2025-10-14T09:03:01.000Z"));
    EXPECT_EQ(state.lastStop, QString("end_turn"));
    EXPECT_FALSE(state.saidRaw.has_value() && state.saidRaw->isEmpty());
    EXPECT_EQ(state.saidRaw,
              QString("Done: the test now waits for the session cookie and retries up to 3 times."));
    ASSERT_TRUE(afterAgent && afterAgent->agents);
    EXPECT_EQ(*afterAgent->agents, (QMap<QString, double>{{"agent-7", at("2025-10-14T09:00:23.000Z")}}));
    ASSERT_TRUE(afterQueue && afterQueue->agents);
    EXPECT_TRUE(afterQueue->agents->isEmpty());

    ASSERT_TRUE(state.recent);
    QStringList timeline;
    for (const LiveTailItem& item : *state.recent) {
        timeline << rawValue(item.kind) + ":" + item.name.value_or("") + ":" + item.text;
    }
    EXPECT_EQ(timeline,
              (QStringList{
                  "prompt::Fix the flaky login test",
                  "text::I'll look at the test first.",
                  "tool:Read:login.spec.ts",
                  "tool:Bash:npm test -- login",
                  "text::I'll have a helper audit the other specs meanwhile.",
                  "tool:Task:Audit other specs",
                  "tool:AskUserQuestion:How long may the test wait for the cookie?",
                  "tool:ExitPlanMode:Stabilise the login test",
                  "prompt::Go ahead, but keep the retry at 3",
                  "text::API Error: 529 {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\"}}",
                  "text::Done: the test now waits for the session cookie and retries up to 3 times.",
              }));
    EXPECT_EQ(state.recent->first().at, at("2025-10-14T09:00:01.000Z"));

    // The whole-list driver gives the same state.
    EXPECT_EQ(Transcript::foldClaude(lines), state);
}

TEST(ClaudeTranscriptTest, RowsOutsideTheConversation) {
    TranscriptState s = foldOne({}, R"({"cwd":"/a","uuid":"x"})");
    EXPECT_EQ(s.cwd, QString("/a"));
    EXPECT_FALSE(s.rev);
    s = foldOne(s, R"({"cwd":"/b","type":"user","message":{"content":"hi"}})");
    EXPECT_EQ(s.cwd, QString("/a"));
    s = foldOne({}, R"({"type":"permission-mode","permissionMode":"plan"})");
    EXPECT_EQ(s.permissionMode, QString("plan"));
    EXPECT_FALSE(s.rev);
    s = foldOne({}, R"({"type":"progress","message":{"content":"hi"},"timestamp":"2025-01-01T00:00:00Z"})");
    EXPECT_EQ(s, TranscriptState());
    s = foldOne({}, R"({"type":"system","subtype":"compact_boundary"})");
    EXPECT_EQ(s.rev, 1);
    EXPECT_FALSE(s.turnEnded);
}

TEST(ClaudeTranscriptTest, ToolCallsPickTheLastBlockAndFallBack) {
    TranscriptState s =
        foldOne({}, R"({"type":"assistant","timestamp":"2025-01-01T00:00:00Z","message":{"content":[
        {"type":"tool_use","id":"t1","name":"Read","input":{"file_path":"/x/a.txt"}},
        {"type":"text","text":"Reading both."},
        {"type":"tool_use","id":"t2","name":"Read","input":{"file_path":"/x/b.txt"}}]}})");
    EXPECT_EQ(s.lastKey, QString("t2"));
    EXPECT_EQ(s.lastText, QString("b.txt"));
    ASSERT_EQ(s.recent->size(), 2);
    EXPECT_EQ(s.recent->at(0).kind, LiveTailItem::Kind::text);
    EXPECT_EQ(s.recent->at(1).text, "b.txt");

    s.saidRaw = QString("earlier");
    s = foldOne(
        s, R"({"type":"assistant","uuid":"row-9","message":{"content":[{"type":"tool_use","input":{}}]}})");
    EXPECT_EQ(s.lastTool, QString("a tool"));
    EXPECT_EQ(s.lastKey, QString("row-9"));
    EXPECT_EQ(s.lastText, QString("a tool"));
    EXPECT_EQ(s.saidRaw, QString("earlier"));
    EXPECT_EQ(s.toolAt, *Clock::parseISO("2025-01-01T00:00:00Z")); // no stamp: falls back to lastAt

    s = foldOne(
        {},
        R"({"type":"assistant","timestamp":"T9","message":{"content":[{"type":"tool_use","name":7,"input":{"a":"b"}}]}})");
    EXPECT_EQ(s.lastTool, QString("7"));
    EXPECT_EQ(s.lastKey, QString("tool@T9"));

    s = foldOne(
        {}, R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"q","name":"AskUserQuestion",
        "input":{"questions":[{"question":" "}],"command":"ls"}}]}})");
    EXPECT_EQ(s.pendingRaw, (PendingCall{{}, {}, QString("ls")}));
}

TEST(ClaudeTranscriptTest, UserRowsTable) {
    struct Case {
        const char* row;
        std::optional<LineKind> kind;
        qint64 turns;
    };
    const Case cases[] = {
        {R"({"type":"user","message":{"content":[{"type":"tool_result","content":"x"},{"type":"text","text":"also text"}]}})",
         LineKind::toolResult, 0},
        {R"({"type":"user","message":{"content":"   <command-name>/clear</command-name>"}})", std::nullopt,
         0},
        {R"({"type":"user","message":{"content":"  [Request interrupted by user]"}})", LineKind::interrupted,
         0},
        {R"({"type":"user","isMeta":1,"message":{"content":"meta"}})", std::nullopt, 0},
        {R"({"type":"user","isMeta":0,"message":{"content":"not meta"}})", LineKind::user, 1},
        {R"({"type":"user","isMeta":"","message":{"content":"empty text is not truthy"}})", LineKind::user,
         1},
        {R"({"type":"user","isMeta":true,"isCompactSummary":true,"message":{"content":"summary"}})",
         LineKind::woken, 0},
        {R"({"type":"user","origin":{"kind":"peer"},"message":{"content":"from a peer"}})", LineKind::woken,
         0},
        {R"({"type":"user","origin":{"kind":"human"},"message":{"content":"typed"}})", LineKind::user, 1},
        {R"({"type":"user","message":{"content":[{"type":"image"}]}})", std::nullopt, 0},
        {R"({"type":"user"})", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const TranscriptState s = foldOne({}, c.row);
        EXPECT_EQ(show(s.lastKind), show(c.kind)) << c.row;
        EXPECT_EQ(s.turns, c.turns) << c.row;
        EXPECT_EQ(s.rev, 1) << c.row;
    }
    TranscriptState markup =
        foldOne({}, R"({"type":"user","timestamp":"2025-01-01T00:00:00Z","message":{"content":"<x/>"}})");
    EXPECT_EQ(markup.lastAt, *Clock::parseISO("2025-01-01T00:00:00Z"));
}

TEST(ClaudeTranscriptTest, SubAgentBookkeeping) {
    TranscriptState s;
    s.lastAt = 42;
    s = foldOne(
        s,
        R"({"type":"user","message":{"content":[{"type":"tool_result"}]},"toolUseResult":{"resumedAgentId":"r1"}})");
    s = foldOne(
        s,
        R"({"type":"attachment","timestamp":"2025-01-01T00:00:00Z","attachment":{"type":"task_status","taskType":"local_agent","status":"running","taskId":"t1"}})");
    s = foldOne(
        s,
        R"({"type":"attachment","attachment":{"type":"task_status","taskType":"local_agent","status":"running","taskId":"t2"}})");
    ASSERT_TRUE(s.agents);
    EXPECT_EQ(*s.agents, (QMap<QString, double>{
                             {"r1", 42}, {"t1", *Clock::parseISO("2025-01-01T00:00:00Z")}, {"t2", 42}}));
    s = foldOne(
        s,
        R"({"type":"attachment","attachment":{"type":"task_status","taskType":"local_agent","status":"failed","taskId":"t1"}})");
    s = foldOne(
        s,
        R"({"type":"attachment","attachment":{"type":"queued_command","prompt":"<task-notification><task-id>t2</task-id><status>running</status></task-notification>"}})");
    s = foldOne(
        s,
        R"({"type":"queue-operation","operation":"dequeue","content":"<task-notification><task-id>t2</task-id><status>done</status></task-notification>"})");
    EXPECT_EQ(*s.agents, (QMap<QString, double>{{"r1", 42}, {"t2", 42}}));
    s = foldOne(
        s,
        R"({"type":"attachment","attachment":{"type":"queued_command","prompt":"<task-notification><task-id>r1</task-id><status>killed</status></task-notification>"}})");
    EXPECT_EQ(*s.agents, (QMap<QString, double>{{"t2", 42}}));
}

TEST(ClaudeTranscriptTest, TokensAddUpAndErrorsClear) {
    const char* reply =
        R"({"type":"assistant","message":{"content":"ok","usage":{"input_tokens":10,"output_tokens":5,"cache_read_input_tokens":999}}})";
    TranscriptState s = foldOne(foldOne({}, reply), reply);
    EXPECT_EQ(s.tokens, 30);
    s = foldOne(s, R"({"type":"assistant","isApiErrorMessage":true,"message":{"content":"API Error"}})");
    EXPECT_EQ(s.lastError, true);
    s = foldOne(
        s,
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"Bash","input":{"command":"ls"}}]}})");
    EXPECT_FALSE(s.lastError);
    s = foldOne(
        s,
        R"({"type":"assistant","message":{"content":"x","usage":{"input_tokens":1e300,"output_tokens":1}}})");
    EXPECT_EQ(s.tokens, 30); // an impossible count is skipped
    EXPECT_TRUE(Transcript::isTruthy(Json(R"({"a":[]})")["a"]));
    EXPECT_FALSE(Transcript::isTruthy(Json(R"({"a":null})")["a"]));
}

TEST(ClaudeTranscriptTest, UsageBeyondSixtyFourBitsLeavesTheSumAlone) {
    // Each row's usage is far outside 64 bits, yet the running sum would land back in range.
    struct Case {
        const char* first;
        const char* second;
        qint64 tokens;
    };
    const Case cases[] = {
        {R"({"type":"assistant","message":{"content":"a","usage":{"input_tokens":-9e18}}})",
         R"({"type":"assistant","message":{"content":"b","usage":{"input_tokens":1.8e19}}})",
         -9000000000000000000LL},
        {R"({"type":"assistant","message":{"content":"a","usage":{"output_tokens":9e18}}})",
         R"({"type":"assistant","message":{"content":"b","usage":{"output_tokens":-1.8e19}}})",
         9000000000000000000LL},
    };
    for (const Case& c : cases) {
        const TranscriptState s = foldOne(foldOne({}, c.first), c.second);
        EXPECT_EQ(s.tokens, c.tokens) << c.second;
        EXPECT_EQ(s.saidRaw, "b");
    }
}
