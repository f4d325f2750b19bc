#include "VetraCore/Sessions/Derive.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

constexpr double kDeriveNow = 1'700'000'000'000.0;

TranscriptState call(const QString& tool, double ageMs, std::optional<QString> text = QStringLiteral("arg")) {
    TranscriptState s;
    s.lastKind = LineKind::assistantTool;
    s.lastTool = tool;
    s.lastText = std::move(text);
    s.lastKey = QStringLiteral("k1");
    s.lastAt = kDeriveNow - ageMs;
    s.toolAt = kDeriveNow - ageMs;
    return s;
}

TranscriptState textLine(double ageMs, std::optional<QString> stop = {}) {
    TranscriptState s;
    s.lastKind = LineKind::assistantText;
    s.lastText = QStringLiteral("hello");
    s.lastKey = QStringLiteral("k2");
    s.lastAt = kDeriveNow - ageMs;
    s.lastStop = std::move(stop);
    return s;
}

DeriveOptions alive() {
    DeriveOptions o;
    o.alive = true;
    o.now = kDeriveNow;
    return o;
}

struct Case {
    const char* name;
    std::function<TranscriptState()> state;
    std::function<DeriveOptions()> options;
    LiveActivity activity;
    QString detail;
    std::optional<WaitReason> reason = std::nullopt;
    std::optional<QString> tool = std::nullopt;
    std::optional<QString> key = std::nullopt;
    std::optional<bool> error = std::nullopt;
};

class DeriveActivity : public testing::TestWithParam<Case> {};

TEST_P(DeriveActivity, DerivesTheExpectedState) {
    const auto& c = GetParam();
    const Derived d = Derive::activity(c.state(), c.options());
    EXPECT_EQ(d.activity, c.activity) << c.name;
    EXPECT_EQ(d.detail, c.detail) << c.name;
    EXPECT_EQ(d.waitingFor, c.reason) << c.name;
    EXPECT_EQ(d.tool, c.tool) << c.name;
    EXPECT_EQ(d.waitKey, c.key) << c.name;
    EXPECT_EQ(d.error, c.error) << c.name;
}

DeriveOptions shellSnapshot(double snapshotAfterCall, std::optional<bool> running) {
    DeriveOptions o = alive();
    o.procExact = true;
    o.shellRunning = running;
    o.procSeenAt = kDeriveNow - 7000 + snapshotAfterCall;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeriveActivity,
    testing::Values(
        Case{"gone process finishes even on a question",
             [] { return call(QStringLiteral("AskUserQuestion"), 1000, QStringLiteral("Which one?")); },
             [] {
                 DeriveOptions o = alive();
                 o.alive = false;
                 return o;
             },
             LiveActivity::finished, QStringLiteral("Which one?")},
        Case{"gone without text", [] { return TranscriptState(); },
             [] {
                 DeriveOptions o;
                 o.now = kDeriveNow;
                 return o;
             },
             LiveActivity::finished, QStringLiteral("session ended")},
        Case{"shell call held when the snapshot shows no shell",
             [] { return call(QStringLiteral("Bash"), 7000); }, [] { return shellSnapshot(3000, false); },
             LiveActivity::waiting, QStringLiteral("Bash arg"), WaitReason::approval, QStringLiteral("Bash"),
             QStringLiteral("k1")},
        Case{"shell call with a snapshot too soon after it",
             [] { return call(QStringLiteral("Bash"), 7000); }, [] { return shellSnapshot(1000, false); },
             LiveActivity::tool, QStringLiteral("Bash arg"), std::nullopt, QStringLiteral("Bash")},
        // A running call with text but no tool name (Gemini logs some so) is "a tool", never
        // the word "undefined".
        Case{"a nameless call with text",
             [] {
                 TranscriptState s = call(QStringLiteral("x"), 1000);
                 s.lastTool.reset();
                 return s;
             },
             alive, LiveActivity::tool, QStringLiteral("a tool arg")},
        Case{"shell call without shell facts", [] { return call(QStringLiteral("Bash"), 7000); },
             [] { return shellSnapshot(3000, std::nullopt); }, LiveActivity::tool, QStringLiteral("Bash arg"),
             std::nullopt, QStringLiteral("Bash")},
        Case{"shell call while the agent reports busy", [] { return call(QStringLiteral("Bash"), 7000); },
             [] {
                 DeriveOptions o = shellSnapshot(3000, false);
                 o.cli = CliState{QStringLiteral("busy"), std::nullopt, std::nullopt};
                 return o;
             },
             LiveActivity::tool, QStringLiteral("Bash arg"), std::nullopt, QStringLiteral("Bash")},
        Case{"edit in default mode", [] { return call(QStringLiteral("Edit"), 7000); }, alive,
             LiveActivity::waiting, QStringLiteral("Edit arg"), WaitReason::approval, QStringLiteral("Edit"),
             QStringLiteral("k1")},
        Case{"edit in accept-edits mode",
             [] {
                 auto s = call(QStringLiteral("Edit"), 7000);
                 s.permissionMode = QStringLiteral("acceptEdits");
                 return s;
             },
             alive, LiveActivity::tool, QStringLiteral("Edit arg"), std::nullopt, QStringLiteral("Edit")},
        Case{"edit when bypassing permissions",
             [] {
                 auto s = call(QStringLiteral("Edit"), 7000);
                 s.permissionMode = QStringLiteral("bypassPermissions");
                 return s;
             },
             alive, LiveActivity::tool, QStringLiteral("Edit arg"), std::nullopt, QStringLiteral("Edit")},
        Case{"approval announced waits at once",
             [] {
                 auto s = call(QStringLiteral("Read"), 100);
                 s.approvalAsked = true;
                 return s;
             },
             alive, LiveActivity::waiting, QStringLiteral("Read arg"), WaitReason::approval,
             QStringLiteral("Read"), QStringLiteral("k1")},
        Case{"plan waits from the first moment",
             [] { return call(QStringLiteral("ExitPlanMode"), 0, QStringLiteral("the plan")); }, alive,
             LiveActivity::waiting, QStringLiteral("the plan"), WaitReason::plan,
             QStringLiteral("ExitPlanMode"), QStringLiteral("k1")},
        Case{"text still being written", [] { return textLine(10000); }, alive, LiveActivity::thinking,
             QStringLiteral("hello")},
        Case{"text then quiet waits for a reply", [] { return textLine(16000); }, alive,
             LiveActivity::waiting, QStringLiteral("hello"), WaitReason::reply, std::nullopt,
             QStringLiteral("k2")},
        Case{"text then quiet with two sub-agents out",
             [] {
                 auto s = textLine(16000);
                 s.agents =
                     QMap<QString, double>{{QStringLiteral("a"), kDeriveNow - 1000}, {QStringLiteral("b"), 0}};
                 return s;
             },
             alive, LiveActivity::tool, QStringLiteral("2 agents working"), std::nullopt,
             QStringLiteral("Agent")},
        Case{"tool-use stop keeps thinking", [] { return textLine(170000, QStringLiteral("tool_use")); },
             alive, LiveActivity::thinking, QStringLiteral("hello")},
        Case{"tool-use stop after three minutes rests",
             [] { return textLine(181000, QStringLiteral("tool_use")); }, alive, LiveActivity::idle,
             QStringLiteral("hello")},
        Case{"turn ended eleven minutes ago",
             [] {
                 auto s = textLine(660000, QStringLiteral("end_turn"));
                 s.turnEnded = true;
                 s.turnEndedAt = kDeriveNow - 660000;
                 return s;
             },
             alive, LiveActivity::idle, QStringLiteral("hello")},
        Case{"nothing for 31 minutes sleeps",
             [] { return textLine(31 * 60000.0, QStringLiteral("end_turn")); }, alive, LiveActivity::asleep,
             QStringLiteral("hello")},
        Case{"error turn waits with the error mark",
             [] {
                 auto s = textLine(20000, QStringLiteral("end_turn"));
                 s.lastError = true;
                 return s;
             },
             alive, LiveActivity::waiting, QStringLiteral("hello"), WaitReason::reply, std::nullopt,
             QStringLiteral("k2"), true},
        Case{"error turn asleep loses the mark",
             [] {
                 auto s = textLine(31 * 60000.0, QStringLiteral("end_turn"));
                 s.lastError = true;
                 return s;
             },
             alive, LiveActivity::asleep, QStringLiteral("hello")},
        Case{"status file waits on a permission prompt", [] { return textLine(1000); },
             [] {
                 DeriveOptions o = alive();
                 o.cli = CliState{QStringLiteral("waiting"), QStringLiteral("permission prompt"), 1234.0};
                 return o;
             },
             LiveActivity::waiting, QStringLiteral("an agent needs a yes"), WaitReason::approval,
             std::nullopt, QStringLiteral("cli:permission prompt@1234")},
        Case{"status busy after a finished turn",
             [] {
                 auto s = textLine(1000, QStringLiteral("end_turn"));
                 s.turnEnded = true;
                 return s;
             },
             [] {
                 DeriveOptions o = alive();
                 o.cli = CliState{QStringLiteral("busy"), std::nullopt, std::nullopt};
                 return o;
             },
             LiveActivity::tool, QStringLiteral("agents working"), std::nullopt, QStringLiteral("Agent")},
        Case{"status idle overrides a held call", [] { return call(QStringLiteral("Edit"), 7000); },
             [] {
                 DeriveOptions o = alive();
                 o.cli = CliState{QStringLiteral("idle"), std::nullopt, std::nullopt};
                 return o;
             },
             LiveActivity::tool, QStringLiteral("Edit arg"), std::nullopt, QStringLiteral("Edit")},
        Case{"unlogged agent with a shell running",
             [] { return textLine(700000, QStringLiteral("end_turn")); },
             [] {
                 DeriveOptions o = alive();
                 o.toolsUnlogged = true;
                 o.shellRunning = true;
                 o.procSeenAt = kDeriveNow;
                 o.touchedAt = kDeriveNow - 700000;
                 return o;
             },
             LiveActivity::tool, QStringLiteral("running a command"), std::nullopt,
             QStringLiteral("Shell")}));

TEST(DeriveConfirmWait, HoldsANewWaitForThreeSeconds) {
    Derived wait;
    wait.activity = LiveActivity::waiting;
    wait.detail = QStringLiteral("Edit x");
    wait.tool = QStringLiteral("Edit");
    wait.waitingFor = WaitReason::approval;
    wait.waitKey = QStringLiteral("k");

    auto [shown, hold] = Derive::confirmWait(wait, std::nullopt, 1, kDeriveNow);
    EXPECT_EQ(shown.activity, LiveActivity::tool);
    EXPECT_EQ(shown.tool, QStringLiteral("Edit"));
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->key, QStringLiteral("approval|k"));

    auto [later, hold2] = Derive::confirmWait(wait, hold, 1, kDeriveNow + 3000);
    EXPECT_EQ(later, wait);
    EXPECT_EQ(hold2, hold);

    // A new revision starts the count again.
    auto [restarted, hold3] = Derive::confirmWait(wait, hold, 2, kDeriveNow + 3000);
    EXPECT_EQ(restarted.activity, LiveActivity::tool);
    EXPECT_EQ(hold3->since, kDeriveNow + 3000);

    Derived reply = wait;
    reply.waitingFor = WaitReason::reply;
    reply.tool.reset();
    EXPECT_EQ(Derive::confirmWait(reply, std::nullopt, 0, kDeriveNow).first.activity, LiveActivity::thinking);

    Derived idle;
    EXPECT_EQ(Derive::confirmWait(idle, hold, 0, kDeriveNow).second, std::nullopt);
}

TEST(DeriveNextChange, PicksTheNextMomentAfterNow) {
    TranscriptState s = textLine(20000);
    DeriveOptions o = alive();
    EXPECT_EQ(Derive::nextChange(s, o), kDeriveNow - 20000 + 180000);
    o.alive = false;
    EXPECT_EQ(Derive::nextChange(s, o), std::nullopt);
}

TEST(DeriveReadable, GivesTheCallOnlyWhileWaitingOnIt) {
    TranscriptState s = call(QStringLiteral("Bash"), 7000);
    s.pendingRaw = PendingCall{std::nullopt, std::nullopt, QStringLiteral("rm -rf build")};
    s.saidRaw = QStringLiteral("  I will clean up.  ");
    const auto r = Derive::readable(s, LiveActivity::waiting, WaitReason::approval);
    EXPECT_EQ(r.call, QStringLiteral("rm -rf build"));
    EXPECT_EQ(r.said, QStringLiteral("I will clean up."));
    EXPECT_EQ(Derive::readable(s, LiveActivity::tool, std::nullopt).call, std::nullopt);
}

TEST(DeriveJsNumber, WritesNumbersAsJavaScriptWould) {
    EXPECT_EQ(Derive::jsNumber(42.0), QStringLiteral("42"));
    EXPECT_EQ(Derive::jsNumber(2.5), QStringLiteral("2.5"));
    EXPECT_NE(Derive::jsNumber(1e15), QStringLiteral("1000000000000000"));
}

} // namespace
