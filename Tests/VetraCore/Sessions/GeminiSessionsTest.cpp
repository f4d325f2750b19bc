#include "VetraCore/Sessions/GeminiSessions.h"

#include "FoldTable.h"
#include "VetraCore/Support/Clock.h"

#include <QCryptographicHash>

using namespace vetra;
using namespace vetra::test;

namespace {

double at(int second) { return *Clock::parseISO(fixtureStamp(12, second)); }

} // namespace

TEST(GeminiSessionsTest, ChatRecordsFoldTable) {
    const QStringList lines = fixtureLines("gemini-chat.jsonl");
    ASSERT_EQ(lines.size(), 15);
    const S why("Why does the build fail?"), shell("Shell"), build("npm run build");
    const std::vector<FoldRow> table = {
        {0, none, none, none, none, none, 0, 0, ""},
        {1, K::user, false, none, why, S("gemini:m1"), 1, 0, ""},
        {2, K::user, false, none, why, S("gemini:m1"), 1, 0, ""},
        {3, K::assistantText, none, none, S("Let me check the build log."), S("gemini:m2"), 1, 1050, ""},
        {4, K::assistantTool, false, shell, build, S("gemini:m3"), 1, 1050, "approval"},
        {5, K::toolResult, false, shell, build, S("gemini:m3"), 1, 1050, ""},
        {6, K::toolResult, false, shell, build, S("gemini:m3"), 1, 1050, ""},
        {7, K::toolResult, false, shell, build, S("gemini:m4"), 1, 1050, ""},
        {8, K::toolResult, false, S("write_file"), build, S("gemini:m5"), 1, 1050, ""},
        {9, K::assistantTool, false, S("glob"), S("**/*.ts"), S("gemini:m6"), 1, 1050, "tool"},
        {10, K::assistantText, true, S("glob"), S("Quota exceeded for gemini-2.5-pro"), S("gemini:m7"), 1,
         1050, "reply"},
        {11, K::assistantText, true, S("glob"), S("Quota exceeded for gemini-2.5-pro"), S("gemini:m7"), 1,
         1050, "reply"},
        {12, K::assistantText, true, S("glob"), S("Quota exceeded for gemini-2.5-pro"), S("gemini:m7"), 1,
         1050, "reply"},
        {14, K::user, false, S("glob"), S("thanks"), S("gemini:m9"), 2, 1050, ""},
    };
    TranscriptState state;
    checkFoldTable(
        lines, table, lineByLine(Transcript::foldGemini),
        [&](int index, TranscriptState& s) {
            switch (index) {
            case 0:
                EXPECT_EQ(s.sessionId, QString("9d2c41e0-5b7a-4c33-8f10-2a6b7c8d9e01"));
                EXPECT_FALSE(s.rev);
                break;
            case 4:
                EXPECT_EQ(s.pendingRaw, (PendingCall{{}, {}, QString("npm run build")}));
                EXPECT_EQ(s.toolAt, at(5));
                EXPECT_EQ(s.saidRaw, QString("Let me check the build log."));
                break;
            case 5:
                EXPECT_EQ(s.rev, 5);
                break;
            case 8:
                EXPECT_EQ(s.approvalAsked, false);
                break;
            case 9:
                EXPECT_EQ(s.approvalAsked, false);
                break;
            case 10:
                EXPECT_EQ(s.lastError, true);
                break;
            default:
                break;
            }
        },
        state);
    EXPECT_EQ(state.model, QString("gemini-2.5-pro"));
    EXPECT_FALSE(state.lastError);
    EXPECT_FALSE(state.saidRaw);
    EXPECT_EQ(state.lastAt, at(40));
    EXPECT_EQ(state.turnEndedAt, at(20));
    EXPECT_EQ(state.rev, 10);
    QStringList timeline;
    for (const LiveTailItem& item : *state.recent) {
        timeline << rawValue(item.kind) + ":" + item.name.value_or("") + ":" + item.text;
    }
    EXPECT_EQ(timeline,
              (QStringList{"prompt::Why does the build fail?", "text::Let me check the build log.",
                           "tool:ReadFile:/home/dana/src/site/build.log", "tool:Shell:npm run build",
                           "text::The build passes now.", "tool:write_file:vite.config.ts",
                           "tool:glob:**/*.ts", "prompt::thanks"}));
    EXPECT_EQ(state.recent->at(2).at, at(4));  // a call's own time
    EXPECT_EQ(state.recent->at(6).at, at(13)); // else the record's
    EXPECT_EQ(Transcript::foldGemini(lines), state);
}

TEST(GeminiSessionsTest, RecordEdgeCases) {
    TranscriptState s = Transcript::foldGemini(QStringList{
        R"({"id":"g","timestamp":"2025-01-01T00:00:00Z","type":"gemini","toolCalls":[{"name":"a","status":"success"},{"name":"b","status":"cancelled"}]})"});
    EXPECT_EQ(s.lastKind, LineKind::toolResult);
    EXPECT_EQ(s.lastTool, QString("b"));
    s = Transcript::foldGemini(QStringList{R"({"id":"g","type":"gemini","content":[{"inlineData":{}}]})"});
    EXPECT_EQ(s.lastKind, LineKind::assistantTool);
    EXPECT_FALSE(s.lastTool);
    EXPECT_EQ(s.toolAt, 0);
    EXPECT_EQ(s.lastKey, QString("gemini:g"));
    s.saidRaw = QString("kept");
    Transcript::foldGemini(
        QStringList{
            R"({"id":"h","type":"gemini","content":[{"functionCall":{}}],"toolCalls":[{"name":"x"}]})"},
        s);
    EXPECT_EQ(s.saidRaw, QString("kept"));
    Transcript::foldGemini(QStringList{R"({"type":"error"})"}, s);
    EXPECT_EQ(s.lastText, QString("stopped on an error"));
    EXPECT_EQ(s.lastKey, QString("gemini:"));
    TranscriptState p;
    Transcript::foldGemini(QStringList{R"({"$patch":{"updates":[]}})",
                                       R"({"$patch":"x","type":"user","id":"u","content":"hi"})"},
                           p);
    EXPECT_EQ(p.lastKind, LineKind::user); // the first patch found no call to close
    EXPECT_EQ(p.rev, 1);
    TranscriptState big;
    Transcript::foldGemini(QStringList{R"({"type":"gemini","tokens":{"total":70}})",
                                       R"({"type":"gemini","tokens":{"total":1e30}})",
                                       R"({"type":"gemini","tokens":{"total":-1e30}})"},
                           big);
    EXPECT_EQ(big.tokens, 70); // totals past 64 bits are no count
    EXPECT_EQ(Transcript::geminiText(Json(R"({"c":"  \n"})")["c"]), std::nullopt);
    EXPECT_EQ(Transcript::geminiText(Json(R"({"c":[{"text":"a"},{"x":1},{"text":"b"}]})")["c"]),
              QString("ab"));
    EXPECT_EQ(Transcript::geminiText(Json(R"({"c":7})")["c"]), std::nullopt);
}

TEST(GeminiSessionsTest, WholeDocumentChat) {
    const TranscriptState s = GeminiSessions::foldWhole(fixtureBytes("gemini-chat.json"));
    EXPECT_EQ(s.sessionId, QString("77aa10b2-0c1d-4e2f-8a9b-0c1d2e3f4a5b"));
    EXPECT_EQ(s.turns, 1);
    EXPECT_EQ(s.tokens, 321);
    EXPECT_EQ(s.lastKind, LineKind::assistantTool);
    EXPECT_EQ(s.approvalAsked, true);
    EXPECT_EQ(s.lastTool, QString("Shell"));
    EXPECT_EQ(s.pendingRaw, (PendingCall{{}, {}, QString("rm -r fixtures/old")}));
    EXPECT_EQ(s.saidRaw, QString("I will remove them."));
    EXPECT_EQ(s.offset, 0);
    EXPECT_EQ(GeminiSessions::foldWhole("not json"), TranscriptState());
    EXPECT_EQ(GeminiSessions::foldWhole("[1]"), TranscriptState());
}

TEST(GeminiSessionsTest, PathsHashesAndRoots) {
    const QString r = "/home/dana/.gemini/tmp";
    EXPECT_EQ(GeminiSessions::locate(r + "/H/chats/session-1.json", r), QString("H"));
    EXPECT_EQ(GeminiSessions::locate(r + "/H/chats/session-1.jsonl", r), QString("H"));
    for (const QString& bad :
         {r + "/H/chats/other.json", r + "/H/logs/session-1.json", r + "/H/x/chats/session-1.json",
          QString("/tmp/H/chats/session-1.json"), r + "/H/chats/session-1.txt"}) {
        EXPECT_FALSE(GeminiSessions::locate(bad, r)) << bad.toStdString();
    }
    EXPECT_EQ(GeminiSessions::hash("/"), QCryptographicHash::hash("/", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(GeminiSessions::hash("/"), "8a5edab282632443219e051e4ade2d1d5bbc671c781051bf1437897cbdfea0f1");
    EXPECT_NE(GeminiSessions::hash("/home/dana/app/"), GeminiSessions::hash("/home/dana/app"));
    EXPECT_EQ(GeminiSessions::projectRoot(QString("/home/dana/app\n")), QString("/home/dana/app"));
    EXPECT_FALSE(GeminiSessions::projectRoot(QString("relative/path")));
    EXPECT_FALSE(GeminiSessions::projectRoot(std::nullopt));
}
