#include "VetraCore/Sessions/LiveSession.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(AgentKindTest, RawValuesRoundTripExactly) {
    const QStringList raws = {"claude", "codex", "grok", "cursor", "gemini", "aider", "opencode"};
    ASSERT_EQ(allAgentKinds().size(), std::size_t(raws.size()));
    for (std::size_t i = 0; i < allAgentKinds().size(); ++i) {
        const AgentKind kind = allAgentKinds()[i];
        EXPECT_EQ(rawValue(kind), raws[int(i)]);
        EXPECT_EQ(parseAgentKind(raws[int(i)]), kind);
    }
    EXPECT_FALSE(parseAgentKind("Claude"));
    EXPECT_FALSE(parseAgentKind(""));
}

TEST(AgentKindTest, TableOfNamesAndFlags) {
    struct Row {
        AgentKind kind;
        const char* display;
        const char* product;
        const char* command;
        bool unlogged;
        bool untimed;
    };
    const Row rows[] = {
        {AgentKind::claude, "Claude", "Claude Code", "claude", false, false},
        {AgentKind::codex, "Codex", "Codex", "codex", false, false},
        {AgentKind::grok, "Grok", "Grok", "grok", false, false},
        {AgentKind::cursor, "Cursor", "Cursor", "cursor-agent", true, true},
        {AgentKind::gemini, "Gemini", "Gemini CLI", "gemini", true, false},
        {AgentKind::aider, "Aider", "Aider", "aider", true, true},
        {AgentKind::opencode, "OpenCode", "OpenCode", "opencode", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.display);
        EXPECT_EQ(displayName(r.kind), r.display);
        EXPECT_EQ(productName(r.kind), r.product);
        EXPECT_EQ(command(r.kind), r.command);
        EXPECT_EQ(toolsUnlogged(r.kind), r.unlogged);
        EXPECT_EQ(untimed(r.kind), r.untimed);
    }
}

TEST(LiveActivityTest, ActiveOnlyWhileWorkingOrWaiting) {
    QStringList active;
    for (LiveActivity a : allLiveActivities()) {
        EXPECT_EQ(parseLiveActivity(rawValue(a)), a);
        if (isActive(a)) active << rawValue(a);
    }
    EXPECT_EQ(active, QStringList({"thinking", "tool", "waiting"}));
    EXPECT_EQ(parseWaitReason("plan"), WaitReason::plan);
    EXPECT_FALSE(parseWaitReason("Plan"));
    EXPECT_EQ(parseLiveSessionSource("both"), LiveSession::Source::both);
    EXPECT_EQ(parseLiveTailItemKind("prompt"), LiveTailItem::Kind::prompt);
}

TEST(SessionColorsTest, HashesUtf16Units) {
    struct Case {
        QString id;
        const char* color;
    };
    const Case cases[] = {
        {QString(), "#F27BB5"},              // offset basis mod 5 = 1
        {QStringLiteral("abc"), "#F27BB5"},  // 0x1A47E90B
        {QString(QChar(0x00E9)), "#6D9EF0"}, // 0x6C0B6C44, one unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionColors::forSession(c.id), c.color) << c.id.toStdString();
    }
    // A character outside the basic plane hashes both surrogate units, high first.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    std::uint32_t h = 2166136261u;
    for (char16_t u : {char16_t(0xD83D), char16_t(0xDE00)}) {
        h = (h ^ u) * 16777619u;
    }
    EXPECT_EQ(SessionColors::forSession(emoji), SessionColors::all()[h % 5]);
}

TEST(SessionColorsTest, ColourWordsIgnoreCase) {
    EXPECT_EQ(SessionColors::name("#6d9ef0"), "blue");
    EXPECT_EQ(SessionColors::name("#7FD6A8"), "mint");
    EXPECT_EQ(SessionColors::name("#f2c07b"), "amber");
    EXPECT_EQ(SessionColors::name(""), "blue");
    EXPECT_EQ(SessionColors::name("#000000"), "blue");
}

TEST(ActivityWordsTest, Table) {
    using W = std::optional<WaitReason>;
    using T = std::optional<QString>;
    struct Case {
        LiveActivity activity;
        T tool;
        W wait;
        const char* words;
    };
    const Case cases[] = {
        {LiveActivity::idle, T("Bash"), W(WaitReason::approval), "idle"},
        {LiveActivity::asleep, {}, {}, "asleep"},
        {LiveActivity::thinking, {}, W(WaitReason::plan), "thinking"},
        {LiveActivity::tool, {}, {}, "running a tool"},
        {LiveActivity::tool, T("Task"), {}, "running agents"},
        {LiveActivity::tool, T("Agent"), {}, "running agents"},
        {LiveActivity::tool, T("task"), {}, "running task"},
        {LiveActivity::tool, T("Bash"), W(WaitReason::answer), "running Bash"},
        {LiveActivity::waiting, {}, W(WaitReason::approval), "needs your yes"},
        {LiveActivity::waiting, T("Bash"), W(WaitReason::approval), "needs your yes for Bash"},
        {LiveActivity::waiting, T("Bash"), W(WaitReason::answer), "has a question for you"},
        {LiveActivity::waiting, T("Bash"), W(WaitReason::plan), "has a plan for you to approve"},
        {LiveActivity::waiting, T("Bash"), W(WaitReason::reply), "done, your turn"},
        {LiveActivity::waiting, T("Bash"), {}, "done, your turn"},
        {LiveActivity::finished, {}, {}, "finished"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityWords::word(c.activity, c.tool, c.wait), c.words);
    }
    EXPECT_EQ(ActivityWords::waitWords(WaitReason::approval, QString("Edit")), "needs your yes for Edit");
}

TEST(LiveSessionTest, EqualityIsFieldByField) {
    LiveSession a{.id = "s1", .agent = AgentKind::codex, .folder = "app", .cwd = "/home/me/app"};
    a.tail = {LiveTailItem{LiveTailItem::Kind::tool, QString("Bash"), "ls", 1000.0}};
    LiveSession b = a;
    EXPECT_EQ(a, b);
    b.tail[0].at = 1001.0;
    EXPECT_NE(a, b);
    b = a;
    b.questions = QList<LiveQuestion>{{"Which?", QStringList{"A", "B"}}};
    EXPECT_NE(a, b);
}
