#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Sessions/Ranking.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

LiveSession session(LiveActivity a = LiveActivity::idle, std::optional<WaitReason> w = std::nullopt,
                    std::optional<QString> tool = std::nullopt) {
    LiveSession s;
    s.id = QStringLiteral("s1");
    s.activity = a;
    s.waitingFor = w;
    s.tool = std::move(tool);
    return s;
}

LiveTailItem step(LiveTailItem::Kind kind, const QString& text, double at = 0) {
    return LiveTailItem{kind, kind == LiveTailItem::Kind::tool ? std::optional<QString>(QStringLiteral("Bash"))
                                                               : std::nullopt,
                        text, at};
}

TEST(SessionLook, ToneByColourWordAndLook) {
    for (std::size_t i = 0; i < SessionColors::all().size(); ++i) {
        LiveSession s = session();
        s.color = SessionColors::all()[i];
        const QString word = SessionColors::names()[i];
        const SessionLook::Tone t = SessionLook::tone(s, MascotMode::vetra);
        const QString expected = word == QLatin1String("pink")    ? QStringLiteral("tone-blossom|ink-pink")
                                 : word == QLatin1String("lilac") ? QStringLiteral("tone-lilac|ink-blue")
                                 : word == QLatin1String("mint")  ? QStringLiteral("tone-mint|ink-green")
                                 : word == QLatin1String("amber") ? QStringLiteral("tone-butter|ink-amber")
                                                                  : QStringLiteral("tone-sky|ink-blue");
        EXPECT_EQ(t.ground + QLatin1Char('|') + t.ink, expected) << word.toStdString();
        EXPECT_EQ(SessionLook::tone(s, MascotMode::professional),
                  (SessionLook::Tone{QStringLiteral("surface"), QStringLiteral("ink-blue")}));
    }
    LiveSession unknown = session();
    unknown.color = QStringLiteral("#123456");
    EXPECT_EQ(SessionLook::tone(unknown, MascotMode::vetra),
              (SessionLook::Tone{QStringLiteral("tone-sky"), QStringLiteral("ink-blue")}));
}

TEST(SessionLook, HostBrandAndNeedsYou) {
    LiveSession codex = session();
    codex.agent = AgentKind::codex;
    codex.host = SessionHost{QString(), false};
    // Never the other desktop's app: the agent's own terminal, whichever it is.
    EXPECT_EQ(SessionLook::hostName(codex), QStringLiteral("its terminal"));
    codex.host = SessionHost{QStringLiteral("Ghostty"), true};
    EXPECT_EQ(SessionLook::hostName(codex), QStringLiteral("Ghostty"));
    EXPECT_EQ(SessionLook::brand(codex), BrandMark::Kind::codex);

    LiveSession cursor = session();
    cursor.agent = AgentKind::cursor;
    EXPECT_TRUE(SessionLook::opensInCursor(cursor));
    EXPECT_EQ(SessionLook::hostName(cursor), QStringLiteral("Cursor"));
    cursor.pid = 42;
    EXPECT_FALSE(SessionLook::opensInCursor(cursor));
    EXPECT_EQ(SessionLook::hostName(cursor), QStringLiteral("its terminal"));

    EXPECT_TRUE(SessionLook::needsYou(session(LiveActivity::waiting)));
    EXPECT_TRUE(SessionLook::needsYou(session(LiveActivity::waiting, WaitReason::approval)));
    EXPECT_FALSE(SessionLook::needsYou(session(LiveActivity::waiting, WaitReason::reply)));
    EXPECT_FALSE(SessionLook::needsYou(session(LiveActivity::thinking, WaitReason::approval)));
}

TEST(SessionLook, StateChipWordsAndColours) {
    struct Case {
        LiveActivity activity;
        std::optional<WaitReason> wait;
        std::optional<QString> tool;
        QString text, fill, ink;
    };
    const QString raised = QStringLiteral("raised"), pink = QStringLiteral("ink-pink"),
                  on = QStringLiteral("on-accent"), green = QStringLiteral("ink-green"),
                  muted = QStringLiteral("muted-deep"), tile = SessionLook::tileInk;
    const Case cases[] = {
        {LiveActivity::idle, std::nullopt, std::nullopt, QStringLiteral("Idle"), raised, muted},
        {LiveActivity::asleep, WaitReason::approval, std::nullopt, QStringLiteral("Asleep"), raised, muted},
        {LiveActivity::thinking, std::nullopt, std::nullopt, QStringLiteral("Thinking"), raised, tile},
        // The tool's name is the agent's, drawn as the pill's card draws it.
        {LiveActivity::tool, std::nullopt, QStringLiteral("Read"), QStringLiteral("Running \u2066\u202DRead\u202C\u2069"),
         raised, tile},
        {LiveActivity::tool, std::nullopt, QStringLiteral("Task"), QStringLiteral("Running agents"), raised, tile},
        {LiveActivity::waiting, WaitReason::approval, QStringLiteral("Bash"),
         QStringLiteral("Needs your yes for \u2066\u202DBash\u202C\u2069"), pink, on},
        {LiveActivity::waiting, WaitReason::approval, QStringLiteral("Ba\nsh"),
         QStringLiteral("Needs your yes for \u201C\u2066\u202DBa\u00B6sh\u202C\u2069\u201D"), pink, on},
        {LiveActivity::waiting, WaitReason::answer, std::nullopt, QStringLiteral("Has a question for you"), pink, on},
        {LiveActivity::waiting, WaitReason::plan, std::nullopt, QStringLiteral("Has a plan for you to approve"), pink,
         on},
        {LiveActivity::waiting, WaitReason::reply, std::nullopt, QStringLiteral("Done, your turn"), raised, green},
        {LiveActivity::waiting, std::nullopt, std::nullopt, QStringLiteral("Done, your turn"), pink, on},
        {LiveActivity::finished, std::nullopt, std::nullopt, QStringLiteral("Finished"), raised, green},
    };
    for (const Case& c : cases) {
        const SessionLook::Chip chip = SessionLook::chip(session(c.activity, c.wait, c.tool));
        EXPECT_EQ(chip, (SessionLook::Chip{c.text, c.fill, c.ink})) << c.text.toStdString();
    }
}

TEST(SessionLook, ToolSymbols) {
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {QStringLiteral("Bash"), "terminal.fill"},
        {QStringLiteral("bAsH"), "terminal.fill"},
        {QStringLiteral("MultiEdit"), "pencil"},
        {QStringLiteral("apply_patch"), "pencil"},
        {QStringLiteral("read_many_files"), "doc.text.fill"},
        {QStringLiteral("rg"), "magnifyingglass"},
        {QStringLiteral("list_directory"), "folder.fill"},
        {QStringLiteral("WebFetch"), "globe"},
        {QStringLiteral("Task"), "person.2.fill"},
        {QStringLiteral("update_plan"), "checklist"},
        {QStringLiteral("AskUserQuestion"), "questionmark.bubble.fill"},
        {QStringLiteral("ExitPlanMode"), "list.bullet.clipboard.fill"},
        {QStringLiteral("mcp__server__read"), "wrench.and.screwdriver.fill"},
        {QStringLiteral(" bash"), "wrench.and.screwdriver.fill"},
        {QString(), "wrench.and.screwdriver.fill"},
        {std::nullopt, "wrench.and.screwdriver.fill"},
    };
    for (const auto& [tool, symbol] : cases)
        EXPECT_EQ(ToolGlyph::name(tool), QLatin1String(symbol)) << tool.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(SessionLook, ToolNameComesOffTheFront) {
    const std::optional<QString> read = QStringLiteral("Read");
    EXPECT_EQ(SessionLook::withoutToolName(QStringLiteral("Read src/a.cpp"), read), QStringLiteral("src/a.cpp"));
    EXPECT_EQ(SessionLook::withoutToolName(QStringLiteral("Read "), read), QString());
    EXPECT_EQ(SessionLook::withoutToolName(QStringLiteral("ReadMe"), read), QStringLiteral("ReadMe"));
    EXPECT_EQ(SessionLook::withoutToolName(QString(), read), QString());
    EXPECT_EQ(SessionLook::withoutToolName(QStringLiteral("Read x"), std::nullopt), QStringLiteral("Read x"));
}

TEST(AgentsLayout, CardWidth) {
    struct Case {
        double width;
        int n;
        bool usage;
        double expected;
    };
    const Case cases[] = {
        {880, 1, false, 320},           {880, 3, true, 236},    {880, 3, false, (880 - 32 - 24) / 3.0},
        {880, 20, false, 236},          {880, 20, true, 236},   {600, 2, false, 278},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AgentsLayout::cardWidth(c.width, c.n, c.usage), c.expected) << c.n << " " << c.usage;
}

// The row as a text: each card's id and a letter for its rank, "a0 b0 c1".
TEST(AgentsLayout, RowOrderKeepsPlacesWithinARank) {
    const auto list = [](const QString& text) {
        QList<LiveSession> out;
        for (const QString& one : text.split(u' ', Qt::SkipEmptyParts)) {
            LiveSession s = session(one.endsWith(u'0')   ? LiveActivity::tool
                                    : one.endsWith(u'1') ? LiveActivity::waiting
                                                         : LiveActivity::idle);
            s.id = one.left(1);
            out.append(s);
        }
        return out;
    };
    const auto text = [](const QList<LiveSession>& row) {
        QStringList out;
        for (const LiveSession& s : row)
            out.append(s.id + QString::number(Ranking::rank(s.activity)));
        return out.join(u' ');
    };
    struct Case {
        const char* what;
        const char* shown;
        const char* store;
        const char* row;
    };
    const Case cases[] = {
        {"the latest writer keeps its place", "a0 b0 c0", "c0 a0 b0", "a0 b0 c0"},
        {"nothing shown yet: the store's order", "", "c0 a0 b1", "c0 a0 b1"},
        {"a new session takes the store's place", "a0 b0", "c0 b0 a0", "c0 a0 b0"},
        {"a new session last in the store comes last", "a0 b0", "b0 a0 c0", "a0 b0 c0"},
        {"a session that starts work leads the workers", "a0 b0 c2", "c0 b0 a0", "c0 a0 b0"},
        {"a session that stops goes to its rank", "a0 b0 c0", "b0 c0 a1", "b0 c0 a1"},
        {"a session that leaves leaves a gap closed", "a0 b0 c0", "c0 a0", "a0 c0"},
        {"ranks come in order", "a2 b0", "b0 a2", "b0 a2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(AgentsLayout::rowOrder(list(QString::fromLatin1(c.store)), list(QString::fromLatin1(c.shown)))),
                  QString::fromLatin1(c.row))
            << c.what;
}

TEST(AgentsLayout, TimelineSteps) {
    LiveSession s = session();
    EXPECT_TRUE(AgentsLayout::timeline(s).isEmpty());

    s.said = QStringLiteral("All done.");
    s.lastActivityAt = 5000;
    auto items = AgentsLayout::timeline(s);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, LiveTailItem::Kind::text);
    EXPECT_EQ(items[0].text, QStringLiteral("All done."));
    EXPECT_EQ(items[0].at, 5000);

    // 20 tool steps: the 16 newest, newest first, and `said` in front of them.
    s.tail.clear();
    for (int i = 0; i < 20; ++i)
        s.tail.append(step(LiveTailItem::Kind::tool, QStringLiteral("Bash %1").arg(i), i));
    items = AgentsLayout::timeline(s);
    ASSERT_EQ(items.size(), 17);
    EXPECT_EQ(items[0].text, QStringLiteral("All done."));
    EXPECT_EQ(items[1].text, QStringLiteral("Bash 19"));
    EXPECT_EQ(items[16].text, QStringLiteral("Bash 4"));

    // A text step among them takes `said` in place; no row is added.
    s.tail[17] = step(LiveTailItem::Kind::text, QStringLiteral("older words"), 17);
    s.tail[15] = step(LiveTailItem::Kind::text, QStringLiteral("oldest words"), 15);
    items = AgentsLayout::timeline(s);
    ASSERT_EQ(items.size(), 16);
    EXPECT_EQ(items[2].text, QStringLiteral("All done."));
    EXPECT_EQ(items[2].at, 17);
    EXPECT_EQ(items[4].text, QStringLiteral("oldest words"));

    s.said = QString();
    EXPECT_EQ(AgentsLayout::timeline(s)[2].text, QStringLiteral("older words"));
}

TEST(AgentsLayout, WhichAskShows) {
    using A = AgentsLayout::Ask;
    struct Case {
        const char* name;
        LiveActivity activity;
        std::optional<WaitReason> wait;
        bool questions, emptyQuestions, plan, call;
        A expected;
    };
    const Case cases[] = {
        {"questions while thinking", LiveActivity::thinking, std::nullopt, true, false, false, false, A::questions},
        {"empty questions, approval", LiveActivity::waiting, WaitReason::approval, false, true, false, false,
         A::approval},
        {"plan wait while thinking", LiveActivity::thinking, WaitReason::plan, false, false, false, false, A::none},
        {"plan text, approval, tool", LiveActivity::tool, WaitReason::approval, false, false, true, false, A::approval},
        {"plan text while waiting", LiveActivity::waiting, WaitReason::reply, false, false, true, false, A::plan},
        {"answer wait with a call", LiveActivity::waiting, WaitReason::answer, false, false, false, true, A::approval},
        {"answer wait, no call", LiveActivity::waiting, WaitReason::answer, false, false, false, false, A::none},
        {"reply wait", LiveActivity::waiting, WaitReason::reply, false, false, false, false, A::none},
    };
    for (const Case& c : cases) {
        LiveSession s = session(c.activity, c.wait);
        if (c.questions) s.questions = QList<LiveQuestion>{{QStringLiteral("Which?"), std::nullopt}};
        if (c.emptyQuestions) s.questions = QList<LiveQuestion>{};
        if (c.plan) s.plan = QStringLiteral("1. do it");
        if (c.call) s.call = QStringLiteral("rm -rf build");
        EXPECT_EQ(AgentsLayout::ask(s), c.expected) << c.name;
    }
    EXPECT_TRUE(AgentsLayout::answersHere(AgentKind::claude));
    EXPECT_TRUE(AgentsLayout::answersHere(AgentKind::codex));
    for (AgentKind k : {AgentKind::grok, AgentKind::cursor, AgentKind::gemini, AgentKind::aider, AgentKind::opencode})
        EXPECT_FALSE(AgentsLayout::answersHere(k));
}

TEST(AgentsLayout, ChangedFilesAndLongProse) {
    EXPECT_EQ(AgentsLayout::changedHeading(1), QStringLiteral("Changed 1 file"));
    EXPECT_EQ(AgentsLayout::changedHeading(6), QStringLiteral("Changed 6 files"));
    const QStringList six{"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(AgentsLayout::changedNames(six), QStringLiteral("a, b, c, d +2"));
    EXPECT_EQ(AgentsLayout::changedNames(six.mid(0, 4)), QStringLiteral("a, b, c, d"));
    EXPECT_EQ(AgentsLayout::changedNames(six.mid(0, 5)), QStringLiteral("a, b, c, d +1"));
    EXPECT_FALSE(AgentsLayout::proseIsLong(QString(240, QLatin1Char('x')), 4));
    EXPECT_TRUE(AgentsLayout::proseIsLong(QString(241, QLatin1Char('x')), 4));
}

} // namespace
