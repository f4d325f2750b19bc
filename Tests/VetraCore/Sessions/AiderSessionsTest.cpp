#include "VetraCore/Sessions/AiderSessions.h"

#include "FoldTable.h"

#include <QDateTime>
#include <QDir>
#include <QSet>

using namespace vetra;
using namespace vetra::test;

TEST(AiderSessionsTest, HistoryFoldTable) {
    const QStringList lines = fixtureLines("aider-history.md");
    ASSERT_EQ(lines.size(), 29);
    const S prompt("add a --dry-run flag to the deploy script");
    const S reply("I'll add the flag to `deploy.sh` and the README.");
    const S second("#### this indented line is reply text The dry run printed the plan with…");
    const std::vector<FoldRow> table = {
        {0, none, none, none, S("started"), S("aider:1"), 0, 0, ""},
        {4, none, none, none, S("started"), S("aider:1"), 0, 0, ""},
        {6, K::user, false, none, prompt, S("aider:2"), 1, 0, ""},
        {7, K::user, false, none, prompt, S("aider:3"), 1, 0, ""},
        {9, K::assistantText, false, none, reply, S("aider:4"), 1, 0, ""},
        {11, K::assistantText, false, none,
         S("I'll add the flag to `deploy.sh` and the README. scripts/deploy.sh"), S("aider:5"), 1, 0, ""},
        {15, K::assistantText, false, none,
         S("I'll add the flag to `deploy.sh` and the README. scripts/deploy.sh ```b…"), S("aider:8"), 1, 0,
         ""},
        {18, K::assistantText, true, none,
         S("I'll add the flag to `deploy.sh` and the README. scripts/deploy.sh ```b…"), S("aider:10"), 1, 0,
         "reply"},
        {19, K::assistantText, true, S("Edit"),
         S("I'll add the flag to `deploy.sh` and the README. scripts/deploy.sh ```b…"), S("aider:11"), 1, 0,
         "reply"},
        {21, K::assistantText, true, S("Edit"),
         S("I'll add the flag to `deploy.sh` and the README. scripts/deploy.sh ```b…"), S("aider:13"), 1, 0,
         "reply"},
        {23, K::user, false, S("Edit"), S("/run ./scripts/deploy.sh --dry-run"), S("aider:14"), 2, 0, ""},
        {24, K::user, false, S("Edit"), S("/run ./scripts/deploy.sh --dry-run"), S("aider:14"), 2, 0, ""},
        {25, K::assistantText, false, S("Edit"), S("#### this indented line is reply text"), S("aider:15"), 2,
         0, ""},
        {26, K::assistantText, false, S("Edit"), second, S("aider:16"), 2, 0, ""},
        {27, K::assistantText, true, S("Edit"), second, S("aider:17"), 2, 0, "reply"},
        {28, K::assistantText, false, S("Edit"), S("# aider chat started at not a date"), S("aider:18"), 2, 0,
         ""},
    };
    const QString firstReply =
        "I'll add the flag to `deploy.sh` and the README.\nscripts/deploy.sh\n```bash\n"
        "<<<<<<< SEARCH\n=======\n```";
    const double start = double(QDateTime(QDate(2025, 10, 14), QTime(14, 0)).toMSecsSinceEpoch());
    TranscriptState state;
    checkFoldTable(
        lines, table, Transcript::foldAiderLine,
        [&](int index, TranscriptState& s) {
            switch (index) {
            case 0:
                EXPECT_EQ(s.lastAt, start);
                EXPECT_EQ(s.turns, 0);
                break;
            case 18:
                EXPECT_EQ(s.saidRaw, firstReply);
                EXPECT_EQ(s.turnEndedAt, start);
                break;
            case 23:
                EXPECT_FALSE(s.saidRaw);
                break;
            default:
                break;
            }
        },
        state);
    EXPECT_EQ(state.permissionMode, QString("auto"));
    QStringList timeline;
    for (const LiveTailItem& item : *state.recent) {
        timeline << rawValue(item.kind) + ":" + item.name.value_or("") + ":" + item.text;
    }
    EXPECT_EQ(
        timeline,
        (QStringList{
            "prompt::add a --dry-run flag to the deploy script",
            "text::I'll add the flag to `deploy.sh` and the README. scripts/deploy.sh ```bash "
            "<<<<<<< SEARCH ======= ```",
            "tool:Edit:deploy.sh", "tool:Edit:README.md",
            "tool:git:Commit 1a2b3c4 feat: Add --dry-run flag to deploy script",
            "prompt::/run ./scripts/deploy.sh --dry-run",
            "text::#### this indented line is reply text The dry run printed the plan without deploying.",
            "text::# aider chat started at not a date"}));
    EXPECT_EQ(Transcript::foldAider(lines.join('\n') + "\n"), state);
}

TEST(AiderSessionsTest, ReplyTextIsCappedAndNoticesAreQuiet) {
    TranscriptState s;
    const QString longLine(1500, QLatin1Char('x'));
    Transcript::foldAiderLine(longLine, s);
    Transcript::foldAiderLine(longLine, s);
    EXPECT_EQ(s.saidRaw->size(), 2000);
    Transcript::foldAiderLine("> Added src/main.py to the chat.", s);
    EXPECT_EQ(s.rev, 2);
    Transcript::foldAiderLine("\r", s);
    Transcript::foldAiderLine("    ", s);
    EXPECT_EQ(s.rev, 2);
    EXPECT_EQ(s.lastKey, QString("aider:2"));
    EXPECT_EQ(AiderSessions::started("# aider chat started at 2025-13-40 99:00:00"), std::nullopt);
    EXPECT_EQ(AiderSessions::started("aider chat started at 2025-10-14 14:00:00"), std::nullopt);
}

TEST(AiderSessionsTest, FindsTheHistoryFile) {
    const QSet<QString> gitFolders = {"/home/dana/src/tool/.git"};
    QStringList asked;
    const AiderSessions::Exists exists = [&](const QString& p) {
        asked << p;
        return gitFolders.contains(p);
    };
    struct Case {
        const char* argv;
        const char* cwd;
        QString expected;
    };
    const Case cases[] = {
        {"aider --chat-history-file=~/notes/chat.md", "/home/dana/src/tool",
         QDir::homePath() + "/notes/chat.md"},
        {"aider --chat-history-file  logs/chat.md --model sonnet", "/home/dana/src/tool",
         "/home/dana/src/tool/logs/chat.md"},
        {"aider --chat-history-file /tmp/h.md --chat-history-file=/tmp/second.md", "/x", "/tmp/h.md"},
        {"aider --model sonnet", "/home/dana/src/tool/pkg/sub", "/home/dana/src/tool/.aider.chat.history.md"},
        {"aider", "/home/dana/src/tool", "/home/dana/src/tool/.aider.chat.history.md"},
        {"aider --chat-history-file", "/srv/app", "/srv/app/.aider.chat.history.md"},
        {"aider", "/", "/.aider.chat.history.md"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AiderSessions::historyFile(c.argv, c.cwd, exists), c.expected) << c.argv << " in " << c.cwd;
    }
    asked.clear();
    AiderSessions::historyFile("aider", "/srv/app", exists);
    EXPECT_EQ(asked, (QStringList{"/srv/app/.git", "/srv/.git"})); // the root itself is never tested
    asked.clear();
    AiderSessions::historyFile("aider", "/", exists);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(AiderSessions::id("/srv/app/.aider.chat.history.md"), "aider:/srv/app/.aider.chat.history.md");
    EXPECT_EQ(AiderSessions::absolute("~", "/x"), QDir::homePath());
}
