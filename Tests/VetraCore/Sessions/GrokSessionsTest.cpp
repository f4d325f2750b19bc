#include "VetraCore/Sessions/GrokSessions.h"

#include "FoldTable.h"
#include "VetraCore/Support/Clock.h"

using namespace vetra;
using namespace vetra::test;

namespace {

QString ts(int second) { return fixtureStamp(11, second); }
S key(const char* type, int second) {
    return QStringLiteral("grok:%1@%2").arg(QLatin1String(type), ts(second));
}

} // namespace

TEST(GrokSessionsTest, EventLogFoldTable) {
    const QStringList lines = fixtureLines("grok-events.jsonl");
    ASSERT_EQ(lines.size(), 19);
    const S read("read_file"), run("run_terminal_cmd"), edit("edit_file");
    const std::vector<FoldRow> table = {
        {0, none, none, none, none, none, 0, 0, ""},
        {1, K::user, false, none, none, key("turn_started", 1), 1, 0, ""},
        {2, K::user, false, none, none, key("turn_started", 1), 1, 0, ""},
        {3, K::assistantTool, false, read, none, key("tool_started", 3), 1, 0, "tool"},
        {4, K::toolResult, false, read, none, key("tool_completed", 4), 1, 0, ""},
        {5, K::assistantTool, false, run, none, key("tool_started", 5), 1, 0, "tool"},
        {6, K::assistantTool, false, run, none, key("permission_requested", 6), 1, 0, "approval"},
        {7, K::assistantTool, false, run, none, key("permission_resolved", 7), 1, 0, "tool"},
        {8, K::toolResult, false, run, none, key("tool_completed", 9), 1, 0, ""},
        {10, K::assistantText, true, run, none, key("turn_ended", 12), 1, 0, "reply"},
        {12, K::assistantText, true, run, none, key("turn_ended", 12), 1, 0, "reply"},
        {13, K::user, false, run, none, key("turn_started", 30), 2, 0, ""},
        {14, K::assistantTool, false, edit, none, key("permission_requested", 31), 2, 0, "approval"},
        {15, K::toolResult, false, edit, none, key("permission_resolved", 32), 2, 0, ""},
        {16, K::interrupted, false, edit, none, key("turn_ended", 33), 2, 0, ""},
        {17, K::user, false, edit, none, key("turn_started", 40), 3, 0, ""},
        {18, K::assistantText, true, edit, none, key("turn_ended", 41), 3, 0, "reply"},
    };
    TranscriptState state;
    std::optional<double> lastAtAfter10, lastAtAfter11, lastAtAfter9;
    std::optional<qint64> revAfter8, revAfter9;
    checkFoldTable(
        lines, table, lineByLine(Transcript::foldGrok),
        [&](int index, TranscriptState& s) {
            switch (index) {
            case 1:
                EXPECT_EQ(s.model, QString("grok-code-fast-1"));
                EXPECT_EQ(s.rev, 1);
                break;
            case 2:
                EXPECT_EQ(s.lastAt, *Clock::parseISO(ts(2)));
                break;
            case 8:
                revAfter8 = s.rev;
                break;
            case 9:
                revAfter9 = s.rev;
                lastAtAfter9 = s.lastAt;
                break;
            case 10:
                EXPECT_FALSE(s.lastError);
                lastAtAfter10 = s.lastAt;
                break;
            case 11:
                lastAtAfter11 = s.lastAt;
                break;
            case 16:
                EXPECT_EQ(s.lastError, std::nullopt);
                break;
            default:
                break;
            }
        },
        state);
    EXPECT_EQ(revAfter8, revAfter9); // first_token is no revision
    EXPECT_EQ(lastAtAfter9, *Clock::parseISO(ts(10)));
    EXPECT_EQ(lastAtAfter10, lastAtAfter11); // after the turn ended, first_token leaves lastAt
    EXPECT_EQ(state.lastError, true);        // ended without an outcome
    EXPECT_EQ(state.turnEndedAt, *Clock::parseISO(ts(41)));
    EXPECT_EQ(state.model, QString("grok-code-fast-1"));
    EXPECT_EQ(state.rev, 14);
    ASSERT_TRUE(state.recent);
    EXPECT_EQ(state.recent->size(), 2);
    EXPECT_EQ(state.recent->at(1),
              (LiveTailItem{LiveTailItem::Kind::tool, run, "", *Clock::parseISO(ts(5))}));
    EXPECT_EQ(Transcript::foldGrok(lines), state);
}

TEST(GrokSessionsTest, LocatesEventLogs) {
    const QString root = "/home/dana/.grok/sessions";
    using P = std::optional<std::pair<QString, QString>>;
    EXPECT_EQ(GrokSessions::locate(root + "/%2Fhome%2Fdana%2Fapp/0193/events.jsonl", root),
              P({"0193", "/home/dana/app"}));
    EXPECT_EQ(GrokSessions::locate(root + "/%ZZbad/0193/events.jsonl", root), P({"0193", "%ZZbad"}));
    EXPECT_EQ(GrokSessions::locate(root + "/%2Fa/0193/x/events.jsonl", root), P());
    EXPECT_EQ(GrokSessions::locate(root + "/%2Fa/0193/other.jsonl", root), P());
    EXPECT_EQ(GrokSessions::locate("/tmp/%2Fa/0193/events.jsonl", root), P());
    EXPECT_EQ(GrokSessions::cwdFromFolder("%2Fhome%2Fdana%2Fcaf%C3%A9"),
              QString::fromUtf8("/home/dana/caf\xC3\xA9"));
    EXPECT_EQ(GrokSessions::cwdFromFolder("%FF"), "%FF"); // not UTF-8
}

TEST(GrokSessionsTest, ParsesOpenSessions) {
    const QList<GrokSessions::Active> rows = GrokSessions::parseActive(QByteArray(R"([
        {"session_id":"a","pid":4242,"cwd":"/home/dana/app"},
        {"session_id":"b","pid":77.9,"cwd":""},
        {"session_id":"c","pid":true},
        {"session_id":"d","pid":"12"},
        {"session_id":"e"},
        {"session_id":"","pid":1},
        {"session_id":"f","pid":99999999999},
        "junk"])"));
    EXPECT_EQ(rows,
              (QList<GrokSessions::Active>{{"a", 4242, QString("/home/dana/app")}, {"b", 77, std::nullopt}}));
    EXPECT_TRUE(GrokSessions::parseActive(QByteArray(R"({"session_id":"a","pid":1})")).isEmpty());
    EXPECT_TRUE(GrokSessions::parseActive(QByteArray("[{")).isEmpty());
    EXPECT_TRUE(GrokSessions::parseActive(QString()).isEmpty());
}

TEST(GrokSessionsTest, BinariesAndSubcommands) {
    struct Case {
        const char* name;
        bool binary;
    };
    const Case names[] = {
        {"grok", true},
        {"grok-0.2.1-macos-arm64", true},
        {"grok-0.2.1-linux-x64", true},
        {"grok-linux-arm64", true},
        {"grokker", false},
        {"grok-windows-x64.exe", false},
        {"Grok", false},
    };
    for (const Case& c : names)
        EXPECT_EQ(GrokSessions::isBinary(c.name), c.binary) << c.name;
    EXPECT_TRUE(GrokSessions::isTool("grok login"));
    EXPECT_TRUE(GrokSessions::isTool("grok    update   --yes"));
    EXPECT_FALSE(GrokSessions::isTool("grok"));
    EXPECT_FALSE(GrokSessions::isTool("grok -p hello"));
    EXPECT_EQ(GrokSessions::tools().size(), 20);
}
