#include "VetraCore/Sessions/TranscriptState.h"

#include "SessionsFixtures.h"
#include "VetraCore/Support/Text.h"

using namespace vetra;
using vetra::test::Json;

namespace {

LiveTailItem textItem(const QString& t) {
    return LiveTailItem{LiveTailItem::Kind::text, std::nullopt, t, std::nullopt};
}

} // namespace

TEST(TranscriptStateTest, RememberKeepsTheNewestForty) {
    TranscriptState s;
    for (int i = 0; i < 41; ++i)
        Transcript::remember(s, textItem(QString::number(i)));
    ASSERT_TRUE(s.recent);
    ASSERT_EQ(s.recent->size(), 40);
    EXPECT_EQ(s.recent->first().text, "1");
    EXPECT_EQ(s.recent->last().text, "40");
}

// The session watcher folds rows into a copy of the state it keeps, so the list is shared at
// every append; its room must still stay near forty items over a long session, copied or not.
TEST(TranscriptStateTest, RememberedStepsKeepTheirRoomOverALongSession) {
    for (const bool shared : {false, true}) {
        TranscriptState kept;
        for (int i = 0; i < 20'000; ++i) {
            TranscriptState st = kept;
            if (!shared) kept = TranscriptState();
            Transcript::remember(st, textItem(QString::number(i)));
            kept = st;
        }
        ASSERT_TRUE(kept.recent);
        EXPECT_EQ(kept.recent->size(), 40) << shared;
        EXPECT_EQ(kept.recent->last().text, "19999") << shared;
        EXPECT_LE(kept.recent->capacity(), 4 * Transcript::recentMax) << shared;
    }
}

TEST(TranscriptStateTest, RunningAgentsHonoursPatience) {
    TranscriptState s;
    EXPECT_EQ(Transcript::runningAgents(s, 1e13), 0);
    const double now = 10'000'000'000;
    s.agents = QMap<QString, double>{{"zero", 0},
                                     {"fresh", now - Transcript::agentPatienceMs + 1},
                                     {"old", now - Transcript::agentPatienceMs}};
    EXPECT_EQ(Transcript::runningAgents(s, now), 2);
}

TEST(TranscriptStateTest, AgentStartAndStop) {
    TranscriptState s;
    s.lastAt = 500;
    Transcript::agentsStopped(s, "<task-notification><task-id>a</task-id><status>done</status>");
    EXPECT_FALSE(s.agents); // nothing to stop yet, map stays absent
    Json ids(R"({"a":"a","b":"b","n":3,"e":""})");
    Transcript::agentStarted(s, ids["a"], 100.0);
    Transcript::agentStarted(s, ids["b"], std::nullopt);
    Transcript::agentStarted(s, ids["n"], 1.0);
    Transcript::agentStarted(s, ids["e"], 1.0);
    ASSERT_TRUE(s.agents);
    EXPECT_EQ(*s.agents, (QMap<QString, double>{{"a", 100}, {"b", 500}}));
    Transcript::agentsStopped(s, "<task-notification>\n<task-id> a </task-id>\n<status>completed</status>\n"
                                 "<task-id>b</task-id><status> running </status></task-notification>");
    EXPECT_EQ(*s.agents, (QMap<QString, double>{{"b", 500}}));
    Transcript::agentsStopped(s, "<task-notification><task-id>b</task-id><status>killed</status>");
    ASSERT_TRUE(s.agents);
    EXPECT_TRUE(s.agents->isEmpty());
}

TEST(TranscriptStateTest, StoppedTasksNeedsTheNotificationTag) {
    EXPECT_TRUE(Transcript::stoppedTasks("<task-id>x</task-id><status>failed</status>").isEmpty());
    EXPECT_EQ(Transcript::stoppedTasks("<task-notification><task-id>x</task-id> .. <status>failed</status>"
                                       "<task-id>y</task-id><status>running</status>"
                                       "<task-id>x</task-id><status>killed</status>"),
              (QStringList{"x", "x"}));
}

TEST(TranscriptStateTest, QuestionsOfCandidatesAndOptions) {
    Json one(R"({"question":"Which  db?","options":["Postgres",{"label":"SQLite"},42]})");
    auto q = Transcript::questionsOf(*one);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q[0].text, "Which db?");
    EXPECT_EQ(q[0].options, (QStringList{"Postgres", "SQLite"}));

    Json many(
        R"({"questions":[{"question":"  "},{"question":"a"},{"question":"b","options":["1","2","3","4","5","6","7"]},
        {"question":"c","options":[]},{"question":"d"},{"question":"e"}]})");
    q = Transcript::questionsOf(*many);
    ASSERT_EQ(q.size(), 4);
    EXPECT_EQ(q[0].text, "a");
    EXPECT_FALSE(q[0].options);
    EXPECT_EQ(q[1].options->size(), 6);
    EXPECT_EQ(q[1].options->last(), "6");
    EXPECT_FALSE(q[2].options);
    EXPECT_EQ(q[3].text, "d");

    const QString longLabel(61, QLatin1Char('x'));
    Json cut(QStringLiteral(R"({"question":"q","options":["%1"]})").arg(longLabel).toUtf8().constData());
    q = Transcript::questionsOf(*cut);
    EXPECT_EQ(q[0].options->first(), QString(59, QLatin1Char('x')) + QStringLiteral("…"));

    Json notObject("[1,2]");
    EXPECT_TRUE(Transcript::questionsOf(*notObject).isEmpty());
}

TEST(TranscriptStateTest, ToolArgumentTable) {
    struct Case {
        const char* name;
        const char* input;
        bool withRaw;
        QString expected;
    };
    const QString cmd45 = QString(45, QLatin1Char('c'));
    const Case cases[] = {
        {"Bash", R"({"command":"git   status\n  --short"})", false, "git status --short"},
        {"Read", R"({"file_path":"/home/me/app/src/main.cpp"})", false, "main.cpp"},
        {"Bash", R"({"file_path":"/a/b.txt","command":"cat b.txt"})", false, "cat b.txt"},
        {"ExitPlanMode", R"({"plan":"  ## Ship the parser\nthen more"})", false, "Ship the parser"},
        {"Grep", R"({"pattern":"TODO","path":"src"})", false, "src"},
        {"WebSearch", R"({"query":"qt json speed"})", false, "qt json speed"},
        {"Mcp", R"({"zeta":"last","alpha":" ","beta":"second"})", true, "last"},
        {"Mcp", R"({"zeta":"last","alpha":" ","beta":"second"})", false, "second"},
        {"Mcp", R"({"count":3,"flag":true})", false, "Mcp"},
        {"Empty", R"({})", false, "Empty"},
        {"Odd", R"("not an object")", false, "Odd"},
        {"AskUserQuestion", R"({"questions":[{"question":"Deploy now?"}]})", false, "Deploy now?"},
        {"Bash", nullptr, false, cmd45.left(43) + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        const QByteArray text =
            c.input ? QByteArray(c.input) : QByteArray(R"({"command":")") + cmd45.toUtf8() + "\"}";
        RowDoc doc;
        ASSERT_TRUE(doc.parse(text));
        const QByteArray raw = QByteArray(R"({"type":"tool_use","input":)") + text + "}";
        EXPECT_EQ(Transcript::toolArgument(c.name, doc.root(),
                                           c.withRaw ? std::optional<std::string_view>(raw.toStdString())
                                                     : std::nullopt),
                  c.expected)
            << text.toStdString();
    }
}

TEST(TranscriptStateTest, KeyOrderFollowsTheRawRecord) {
    Json input(R"({"b":1,"a/b":2,"c":3})");
    const std::string raw = R"({"id":"x","c":0,"input":{"c":3,"b":1,"a\/b":2}})";
    EXPECT_EQ(Transcript::keyOrder(*input, raw), (QList<QString>{"c", "b", "a/b"}));
    EXPECT_EQ(Transcript::keyOrder(*input, std::nullopt), (QList<QString>{"a/b", "b", "c"}));
    // A key written without the escaped slash is not found and sorts last.
    const std::string plain = R"({"input":{"c":3,"b":1,"a/b":2}})";
    EXPECT_EQ(Transcript::keyOrder(*input, plain), (QList<QString>{"c", "b", "a/b"}));
    const std::string missing = R"({"input":{"b":1}})";
    EXPECT_EQ(Transcript::keyOrder(*input, missing), (QList<QString>{"b", "a/b", "c"}));
}

TEST(TranscriptStateTest, KeyOrderIsWhereEachKeyIsFirstWritten) {
    struct Case {
        const char* input;
        const char* raw;
        QList<QString> expected;
    };
    const Case cases[] = {
        // "b": is first written inside the longer key that ends with it.
        {R"({"a":1,"b":2,"x\"b":3})", R"({"input":{"x\"b":3,"a":1,"b":2}})", {"x\"b", "b", "a"}},
        {R"({"a":{"c":1},"c":2,"z":3})", R"({"input":{"z":3,"a":{"c":1},"c":2}})", {"z", "a", "c"}},
        {R"({"b":1,"a":2,"b":3})", R"({"input":{"b":1,"a":2,"b":3}})", {"b", "a"}},
        // Only what follows "input": counts; without it, the whole record does.
        {R"({"b":2,"a":1})", R"({"a":0,"input":{"b":2}})", {"b", "a"}},
        {R"({"b":1,"a":2})", R"({"b":1,"a":2})", {"b", "a"}},
    };
    for (const Case& c : cases) {
        Json input(c.input);
        EXPECT_EQ(Transcript::keyOrder(*input, std::string_view(c.raw)), c.expected) << c.raw;
    }
}

TEST(TranscriptStateTest, ToolArgumentFindsKeysAsTheObjectDoes) {
    struct Case {
        const char* input;
        QString expected;
    };
    const Case cases[] = {
        // An escaped key and a plain one with the same text are one key; the last wins.
        {R"({"a\u0062":"escaped","ab":" "})", "Mcp"},
        {R"({"ab":" ","a\u0062":"escaped"})", "escaped"},
        {R"({"a\/b":"slash"})", "slash"},
        // Bytes that are not UTF-8 name no key that can be looked up.
        {"{\"\xff\":\"bad bytes\"}", "Mcp"},
    };
    for (const Case& c : cases) {
        Json input(c.input);
        EXPECT_EQ(Transcript::toolArgument("Mcp", *input), c.expected) << c.input;
    }
}

TEST(TranscriptStateTest, ToolArgumentReadsLargeInputs) {
    // 200,000 blank keys but two, and the first of those written again at the end: the
    // written order and the last value decide; without the record, the sorted order does.
    QByteArray raw = R"({"type":"tool_use","id":"t1","input":{)";
    for (int i = 0; i < 200000; ++i) {
        const QByteArray value = i == 100000 ? "sorted first" : " ";
        raw += (i ? "," : "") + QByteArray(R"("k)") + QByteArray::number(i) + R"(":")" + value + "\"";
    }
    raw += R"(,"k99999":"last value"}})";
    RowDoc doc;
    ASSERT_TRUE(doc.parse(raw));
    const RowValue input = doc.root()["input"];
    ASSERT_EQ(input.size(), 200001);
    EXPECT_EQ(Transcript::toolArgument("Mcp", input, doc.bytes()), "last value");
    EXPECT_EQ(Transcript::toolArgument("Mcp", input, std::nullopt), "sorted first");
}

TEST(TranscriptStateTest, PendingSourceAndTidiedView) {
    Json blankPlan(R"({"plan":"   ","command":"make"})");
    EXPECT_EQ(Transcript::pendingSource("ExitPlanMode", *blankPlan), (PendingCall{{}, {}, QString("make")}));
    Json empty("{}");
    EXPECT_EQ(Transcript::pendingSource("AskUserQuestion", *empty), PendingCall{});
    Json plan(R"({"plan":"# Plan\n\nStep one"})");
    EXPECT_EQ(Transcript::pendingSource("ExitPlanMode", *plan).plan, QString("# Plan\n\nStep one"));
    Json q(R"({"question":"Go?","options":["yes","no"]})");
    EXPECT_EQ(Transcript::pendingSource("AskUserQuestion", *q).questions->first().options,
              (QStringList{"yes", "no"}));
    Json url(R"({"url":"https://example.org","description":"docs"})");
    EXPECT_EQ(Transcript::pendingSource("WebFetch", *url).call, QString("https://example.org"));

    TranscriptState s;
    s.saidRaw = QString(2500, QLatin1Char('w'));
    EXPECT_LE(Text::graphemeCount(*s.said()), 2000);
    EXPECT_TRUE(s.said()->endsWith(QStringLiteral("…")));
    s.pendingRaw = PendingCall{{}, QString(2500, QLatin1Char('p')), {}};
    EXPECT_LE(Text::graphemeCount(*s.pending()->plan), 2000);
    s.pendingRaw = PendingCall{{}, {}, QString(700, QLatin1Char('c'))};
    EXPECT_LE(Text::graphemeCount(*s.pending()->call), 600);
    EXPECT_EQ(s.pendingRaw->call->size(), 700); // stored as written
    s.pendingRaw.reset();
    EXPECT_FALSE(s.pending());
}

TEST(TranscriptStateTest, ContentReaders) {
    Json row(
        R"({"content":[{"type":"text","text":"first"},{"type":"tool_use","name":"A"},{"type":"text","text":"  "},
        {"type":"tool_use","name":"B"},{"type":"image"}], "plain":"  said  ", "blank":" \n", "num":5})");
    EXPECT_EQ(Transcript::textOf(row["content"]), QString("first"));
    EXPECT_EQ(Transcript::textOf(row["plain"]), QString("  said  "));
    EXPECT_FALSE(Transcript::textOf(row["blank"]));
    EXPECT_FALSE(Transcript::textOf(row["num"]));
    EXPECT_EQ(Transcript::allText(row["content"]), "first\n\n  \n\n");
    EXPECT_EQ(Transcript::allText(row["num"]), "");
    EXPECT_TRUE(Transcript::hasBlock(row["content"], "tool_use")["name"].is("B"));
    EXPECT_FALSE(Transcript::hasBlock(row["content"], "tool_result").exists());
    EXPECT_FALSE(Transcript::hasBlock(row["plain"], "text").exists());
}

TEST(TranscriptStateTest, StampsKeysModelsCommands) {
    Json v(R"({"t":true,"ms":1734400000123,"half":1.5,"s":"2024-01-01T00:00:00Z","n":null,
        "cmd":["git","commit",3,"-m"],"uuid":"","timestamp":"T1"})");
    EXPECT_EQ(Transcript::stampString(v["t"]), "true");
    EXPECT_EQ(Transcript::stampString(v["ms"]), "1734400000123");
    EXPECT_EQ(Transcript::stampString(v["half"]), "1.5");
    EXPECT_EQ(Transcript::stampString(v["s"]), "2024-01-01T00:00:00Z");
    EXPECT_EQ(Transcript::stampString(v["n"]), "");
    EXPECT_EQ(Transcript::stampString(v["missing"]), "");
    EXPECT_EQ(Transcript::lineKey(*v, "tool"), "tool@T1");
    Json bare("{}");
    EXPECT_EQ(Transcript::lineKey(*bare, "prompt"), "prompt@");
    Json withId(R"({"uuid":"u-1","timestamp":"T"})");
    EXPECT_EQ(Transcript::lineKey(*withId, "x"), "u-1");
    EXPECT_EQ(Transcript::shortModel("claude-OPUS-4"), "Opus");
    EXPECT_EQ(Transcript::shortModel("claude-sonnet-4-5"), "Sonnet");
    EXPECT_EQ(Transcript::shortModel("claude-3-5-haiku"), "Haiku");
    EXPECT_EQ(Transcript::shortModel("GPT-5-Codex"), "GPT-5-Codex");
    EXPECT_EQ(Transcript::commandString(v["cmd"]), "git commit 3 -m");
    EXPECT_EQ(Transcript::commandString(v["s"]), "2024-01-01T00:00:00Z");
    EXPECT_EQ(Transcript::commandString(v["t"]), "");
    EXPECT_EQ(rawValue(LineKind::assistantTool), "assistant-tool");
    EXPECT_EQ(parseLineKind("tool-result"), LineKind::toolResult);
    EXPECT_FALSE(parseLineKind("tool_result"));
}

TEST(TranscriptStateTest, ClipAgreesWithTheGraphemeTrim) {
    const QString texts[] = {
        "",
        "   ",
        "short",
        "  several   words\tand\r\nlines  ",
        QString(100, QLatin1Char('a')),
        QString(44, QLatin1Char('b')),
        QString(45, QLatin1Char('c')),
        QString(43, QLatin1Char('d')) + "  e",
        QString::fromUtf8("caf\xC3\xA9 au lait ") + QString(60, QLatin1Char('x')),
        QString(42, QLatin1Char('f')) + QString::fromUtf8("e\xCC\x81 tail"), // combining accent at the cut
        QString(50, QLatin1Char('g')) + QString::fromUtf8("\xF0\x9F\x98\x80"),
        QString::fromUtf8("\xC2\xA0lead and nbsp\xC2\xA0inside"),
    };
    for (const QString& t : texts) {
        for (int n : {1, 2, 44, 72})
            EXPECT_EQ(Transcript::clip(t, n), Text::trim(t, n)) << t.toStdString() << " " << n;
    }
}
