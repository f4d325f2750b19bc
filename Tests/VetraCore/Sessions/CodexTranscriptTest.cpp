#include "VetraCore/Sessions/CodexTranscript.h"

#include "FoldTable.h"
#include "VetraCore/Support/Clock.h"

using namespace vetra;
using namespace vetra::test;

namespace {

TranscriptState foldCodexLine(TranscriptState s, const char* line) {
    return foldOneLine(Transcript::foldCodex, std::move(s), line);
}

QString stamp(int second) { return fixtureStamp(10, second); }
S keyAt(const char* prefix, int second) { return QString::fromLatin1(prefix) + "@" + stamp(second); }

} // namespace

TEST(CodexTranscriptTest, RolloutFixtureFoldTable) {
    const QStringList lines = fixtureLines("codex-rollout.jsonl");
    ASSERT_EQ(lines.size(), 24);
    const S edit("health.ts, app.ts");
    const std::vector<FoldRow> table = {
        {0, none, none, none, none, none, 0, 0, ""},
        {1, K::user, false, none, none, keyAt("prompt", 1), 1, 0, ""},
        {2, K::user, false, none, S("Add a health endpoint"), keyAt("prompt", 2), 2, 0, ""},
        {3, K::user, false, none, S("Add a health endpoint"), keyAt("prompt", 2), 2, 0, ""},
        {5, K::user, false, none, S("Add a health endpoint"), keyAt("prompt", 2), 2, 5200, ""},
        {6, K::user, false, none, S("Add a health endpoint"), keyAt("prompt", 2), 2, 5200, ""},
        {7, K::assistantTool, false, S("Shell"), S("bash -lc rg -n health src"), S("call_A1"), 2, 5200,
         "tool"},
        {8, K::toolResult, false, S("Shell"), S("bash -lc rg -n health src"), S("call_A1:out"), 2, 5200, ""},
        {9, K::assistantText, false, S("Shell"), S("No health route yet; adding one."),
         keyAt("agent_message", 9), 2, 5200, ""},
        {10, K::assistantText, false, S("Shell"), S("No health route yet; adding one."),
         keyAt("agent_message", 9), 2, 5200, ""},
        {11, K::assistantTool, false, S("Edit"), edit, S("call_B2"), 2, 5200, "tool"},
        {12, K::assistantTool, false, S("Edit"), edit, S("approval:call_B2"), 2, 5200, "approval"},
        {13, K::toolResult, false, S("Edit"), edit, S("call_B2:out"), 2, 5200, ""},
        {14, K::assistantTool, false, S("Shell"), edit, S("approval:call_C3"), 2, 5200, "approval"},
        {15, K::assistantTool, false, S("Shell"), S("bash -lc npm test"), S("call_C3"), 2, 5200, "tool"},
        {16, K::toolResult, false, S("Shell"), S("bash -lc npm test"), keyAt("exec_command_end", 16), 2, 5200,
         ""},
        {17, K::toolResult, false, S("Shell"), S("bash -lc npm test"), keyAt("exec_command_end", 16), 2, 5200,
         ""},
        {18, K::toolResult, false, S("Shell"), S("bash -lc npm test"), keyAt("exec_command_end", 16), 2, 9100,
         ""},
        {19, K::toolResult, false, S("Shell"), S("bash -lc npm test"), keyAt("exec_command_end", 16), 2, 9100,
         ""},
        {20, K::assistantText, false, S("Shell"), S("Added GET /health and a test; all tests pass."),
         keyAt("agent_message", 20), 2, 9100, ""},
        {21, K::assistantText, true, S("Shell"), S("Added GET /health and a test; all tests pass."),
         keyAt("agent_message", 20), 2, 9100, "reply"},
        {22, K::user, false, S("Shell"), S("thanks, now commit it"), keyAt("prompt", 22), 3, 9100, ""},
        {23, K::user, false, S("Shell"), S("thanks, now commit it"), keyAt("prompt", 22), 3, 9100, ""},
    };
    TranscriptState state;
    checkFoldTable(
        lines, table, lineByLine(Transcript::foldCodex),
        [&](int index, TranscriptState& s) {
            switch (index) {
            case 0:
                EXPECT_EQ(s.cwd, QString("/home/dana/src/api"));
                break;
            case 4:
                EXPECT_EQ(s.cwd, QString("/home/dana/src/api"));
                break;
            case 7:
                EXPECT_EQ(s.pendingRaw, (PendingCall{{}, {}, QString("bash -lc rg -n health src")}));
                break;
            case 11:
                EXPECT_TRUE(s.pendingRaw->call->startsWith("*** Begin Patch\n*** Add File"));
                break;
            case 12:
                EXPECT_EQ(s.pendingRaw, PendingCall{});
                break;
            case 13:
                EXPECT_EQ(s.approvalAsked, true);
                break;
            case 14:
                EXPECT_EQ(s.pendingRaw, (PendingCall{{}, {}, QString("bash -lc npm test")}));
                break;
            case 15:
                EXPECT_EQ(s.approvalAsked, false);
                break;
            default:
                break;
            }
        },
        state);
    EXPECT_EQ(state.model, QString("gpt-5-codex"));
    EXPECT_EQ(state.lastAt, *Clock::parseISO(stamp(23)));
    EXPECT_EQ(state.turnEndedAt, *Clock::parseISO(stamp(21)));
    EXPECT_FALSE(state.saidRaw);
    EXPECT_FALSE(state.subagent);
    EXPECT_FALSE(state.rev);
    QStringList timeline;
    for (const LiveTailItem& item : *state.recent) {
        timeline << rawValue(item.kind) + ":" + item.name.value_or("") + ":" + item.text;
    }
    EXPECT_EQ(timeline, (QStringList{"prompt::Add a health endpoint", "tool:Shell:bash -lc rg -n health src",
                                     "text::No health route yet; adding one.", "tool:Edit:health.ts, app.ts",
                                     "tool:Shell:bash -lc npm test",
                                     "text::Added GET /health and a test; all tests pass.",
                                     "prompt::thanks, now commit it"}));
    EXPECT_EQ(Transcript::foldCodex(lines), state);
}

TEST(CodexTranscriptTest, SubAgentSessions) {
    struct Case {
        const char* row;
        bool subagent;
    };
    const Case cases[] = {
        {R"({"type":"session_meta","payload":{"source":{"subagent":null}}})", true},
        {R"({"type":"session_meta","payload":{"source":{"subagent":"review"}}})", true},
        {R"({"type":"session_meta","payload":{"source":"subagent"}})", false},
        {R"({"type":"session_meta","payload":{"source":"cli","thread_source":"subagent"}})", true},
        {R"({"type":"session_meta","payload":{"source":"exec"}})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldCodexLine({}, c.row).subagent == true, c.subagent) << c.row;
}

TEST(CodexTranscriptTest, EventsEdgeCases) {
    TranscriptState s = foldCodexLine(
        {}, R"({"type":"event_msg","timestamp":"2025-01-01T00:00:00Z","payload":{"type":"token_count"}})");
    EXPECT_EQ(s.tokens, 0);
    EXPECT_EQ(s.lastAt, *Clock::parseISO("2025-01-01T00:00:00Z"));
    // A total past 64 bits is no count: it neither wraps nor replaces the last real one.
    const auto total = [](const char* n) {
        return QByteArray(R"({"type":"event_msg","payload":{"type":"token_count","info":)"
                          R"({"total_token_usage":{"total_tokens":)") +
               n + "}}}}";
    };
    TranscriptState t = foldCodexLine({}, total("1e30").constData());
    EXPECT_EQ(t.tokens, 0);
    for (const char* n : {"1500", "-1e30", "9.3e18"})
        t = foldCodexLine(t, total(n).constData());
    EXPECT_EQ(t.tokens, 1500);
    s.saidRaw = QString("earlier");
    s = foldCodexLine(s, R"({"type":"event_msg","timestamp":"T","payload":{"type":"task_complete"}})");
    EXPECT_EQ(s.lastText, QString("done"));
    EXPECT_EQ(s.lastKey, QString("task_complete@T"));
    EXPECT_EQ(s.saidRaw, QString("earlier"));
    s = foldCodexLine(s, R"({"type":"event_msg","payload":{"type":"task_complete","last_agent_message":null}})");
    EXPECT_EQ(s.lastText, QString("null"));
    EXPECT_EQ(s.lastKey, QString("task_complete@T")); // a reply before keeps its key
    s = foldCodexLine({}, R"({"type":"event_msg","payload":{"type":"exec_approval_request","call_id":""}})");
    EXPECT_EQ(s.pendingRaw, PendingCall{});
    EXPECT_EQ(s.lastKey, QString("exec_approval_request@"));
    s = foldCodexLine({}, R"({"type":"event_msg","payload":{"type":"exec_approval_request","command":"  "}})");
    EXPECT_EQ(s.pendingRaw, PendingCall{});
}

TEST(CodexTranscriptTest, CallsTable) {
    struct Case {
        const char* payload;
        std::optional<Transcript::CodexCall> call;
    };
    using C = Transcript::CodexCall;
    const Case cases[] = {
        {R"({"type":"function_call","name":"shell","arguments":"{\"command\":[\"git\",\"log\",\"-1\"]}"})",
         C{"Shell", "git log -1", "git log -1"}},
        {R"({"type":"function_call","name":"exec_command","arguments":"{\"cmd\":\"ls -la\",\"command\":\"x\"}"})",
         C{"Shell", "ls -la", "ls -la"}},
        {R"({"type":"function_call","name":"write_stdin","arguments":"{\"chars\":\"y\\n\"}"})",
         C{"Shell", "input to a running command", ""}},
        {R"({"type":"function_call","name":"apply_patch","arguments":"{\"input\":\"*** Update File: a/b.rs\\n*** Delete File: c.rs\\n*** Update File: a/b.rs\\n\"}"})",
         C{"Edit", "b.rs, c.rs",
           "*** Update File: a/b.rs\n*** Delete File: c.rs\n*** Update File: a/b.rs\n"}},
        {R"({"type":"function_call","name":"view_image","arguments":"not json"})",
         C{"view_image", "view_image", ""}},
        {R"({"type":"function_call","name":"web_search","arguments":"{\"query\":\"rust axum health\"}"})",
         C{"web_search", "rust axum health", ""}},
        {R"({"type":"function_call","name":"","arguments":"{}"})", std::nullopt},
        {R"({"type":"local_shell_call","name":"shell"})", std::nullopt},
    };
    for (const Case& c : cases) {
        Json payload(c.payload);
        EXPECT_EQ(Transcript::codexCall(*payload), c.call) << c.payload;
    }
    TranscriptState s =
        foldCodexLine({}, R"({"type":"response_item","timestamp":"T","payload":{"type":"function_call_output"}})");
    EXPECT_EQ(s.lastKey, QString("function_call_output@T:out"));
    s = foldCodexLine(
        {},
        R"({"type":"response_item","payload":{"type":"function_call","name":"write_stdin","arguments":"{}"}})");
    EXPECT_EQ(s.pendingRaw, PendingCall{});
    EXPECT_EQ(s.lastText, QString("input to a running command"));
    s = foldCodexLine(
        {}, R"({"type":"response_item","timestamp":"2025-01-01T00:00:00Z","payload":{"type":"reasoning"}})");
    EXPECT_EQ(s, TranscriptState());
}
