// Folded fixtures read through the activity derivation: the waits a session shows on the
// pill come out of the transcript states these readers leave.

#include "FoldTable.h"
#include "VetraCore/Sessions/ClaudeTranscript.h"
#include "VetraCore/Sessions/CodexTranscript.h"
#include "VetraCore/Sessions/Derive.h"
#include "VetraCore/Sessions/GeminiSessions.h"
#include "VetraCore/Sessions/GrokSessions.h"

using namespace vetra;
using namespace vetra::test;

namespace {

struct Wait {
    const char* fixture;
    int lastLine; // fold lines 0..lastLine
    LiveActivity activity;
    std::optional<WaitReason> reason;
};

TranscriptState foldUpTo(const QString& fixture, int lastLine) {
    const QStringList lines = fixtureLines(fixture).mid(0, lastLine + 1);
    if (fixture.startsWith("claude")) return Transcript::foldClaude(lines);
    if (fixture.startsWith("codex")) return Transcript::foldCodex(lines);
    if (fixture.startsWith("grok")) return Transcript::foldGrok(lines);
    return Transcript::foldGemini(lines);
}

} // namespace

TEST(FixtureWaitsTest, FoldedFixturesShowTheirWaits) {
    const Wait waits[] = {
        {"claude-session.jsonl", 11, LiveActivity::waiting, WaitReason::answer},
        {"claude-session.jsonl", 13, LiveActivity::waiting, WaitReason::plan},
        // The turn ended while a background sub-agent still runs; its notification ends it.
        {"claude-session.jsonl", 18, LiveActivity::tool, std::nullopt},
        {"claude-session.jsonl", 19, LiveActivity::waiting, WaitReason::reply},
        {"codex-rollout.jsonl", 14, LiveActivity::waiting, WaitReason::approval},
        {"codex-rollout.jsonl", 21, LiveActivity::waiting, WaitReason::reply},
        {"grok-events.jsonl", 6, LiveActivity::waiting, WaitReason::approval},
        {"grok-events.jsonl", 10, LiveActivity::waiting, WaitReason::reply},
        {"gemini-chat.jsonl", 4, LiveActivity::waiting, WaitReason::approval},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(std::string(w.fixture) + " line " + std::to_string(w.lastLine));
        const TranscriptState s = foldUpTo(w.fixture, w.lastLine);
        DeriveOptions o;
        o.alive = true;
        o.now = s.lastAt + 20000;
        o.toolsUnlogged = QString(w.fixture).startsWith("gemini");
        const Derived d = Derive::activity(s, o);
        EXPECT_EQ(rawValue(d.activity).toStdString(), rawValue(w.activity).toStdString());
        EXPECT_EQ(show(d.waitingFor ? std::optional(rawValue(*d.waitingFor)) : std::nullopt),
                  show(w.reason ? std::optional(rawValue(*w.reason)) : std::nullopt));
    }
}
