#include "VetraCore/Sessions/OpenCodeSessions.h"

#include "FoldTable.h"

using namespace vetra;
using namespace vetra::test;

namespace {

OpenCodeSessions::Message message(const char* info, const char* parts = "[]") {
    OpenCodeSessions::Message m;
    m.info = JSONValue::parse(QByteArray(info))->object().value();
    const JSONArray list = JSONValue::parse(QByteArray(parts))->array().value();
    for (const JSONValue& p : list)
        m.parts.append(p.object().value());
    return m;
}

} // namespace

TEST(OpenCodeSessionsTest, MessagesTable) {
    struct Case {
        const char* name;
        const char* info;
        const char* parts;
        std::optional<LineKind> kind;
        std::optional<bool> turnEnded;
        S text;
        S key;
        S stop;
        std::optional<bool> error;
        QString hint;
    };
    const Case cases[] = {
        {"synthetic-only prompt", R"({"id":"m1","role":"user","time":{"created":1000}})",
         R"([{"type":"text","text":"<system reminder>","synthetic":true}])", K::user, false, std::nullopt,
         S("oc:m1"), std::nullopt, std::nullopt, ""},
        {"prompt", R"({"id":"m1","role":"user","time":{"created":1000}})",
         R"([{"type":"text","text":"Add  a\ntest"},{"type":"file","url":"x"},{"type":"text","text":"please"}])",
         K::user, false, S("Add a test please"), S("oc:m1"), std::nullopt, std::nullopt, ""},
        {"streaming text", R"({"id":"a1","role":"assistant","time":{"created":2000}})",
         R"([{"type":"text","text":"Looking"}])", K::assistantText, false, S("Looking"), S("oc:a1"),
         S("streaming"), std::nullopt, ""},
        {"streaming without text", R"({"id":"a1","role":"assistant","time":{"created":2000}})",
         R"([{"type":"step-start"},{"type":"text","text":"  \n"}])", K::toolResult, false, std::nullopt,
         S("oc:a1"), S("streaming"), std::nullopt, ""},
        {"running tool then text", R"({"id":"a2","role":"assistant","time":{"created":2000}})",
         R"([{"type":"tool","tool":"bash","callID":"c9","state":{"status":"running","input":{"command":"go   test ./..."},"time":{"start":2100}}},
             {"type":"text","text":"Running tests"}])",
         K::assistantTool, false, S("go test ./..."), S("oc:c9"), std::nullopt, std::nullopt, "tool"},
        {"closed by a completed tool",
         R"({"id":"a2","role":"assistant","time":{"created":2000,"completed":3000},"finish":"tool-calls"})",
         R"([{"type":"tool","tool":"bash","state":{"status":"running","input":{"command":"ls"}}},
             {"type":"tool","tool":"read","state":{"status":"completed","input":{"filePath":"/a/b.go"},"time":{"start":2500,"end":2600}}}])",
         K::toolResult, false, std::nullopt, S("oc:a2"), std::nullopt, std::nullopt, ""},
        {"question tool", R"({"id":"a3","role":"assistant","time":{"created":2000}})",
         R"([{"type":"tool","tool":"AskUserQuestion","state":{"status":"pending","input":{"question":"Ship it?","options":["yes","no"]}}}])",
         K::assistantTool, false, S("Ship it?"), S("oc:a3"), std::nullopt, std::nullopt, "answer"},
        {"aborted",
         R"({"id":"a4","role":"assistant","time":{"created":2000,"completed":2500},"error":{"name":"MessageAbortedError"}})",
         R"([{"type":"text","text":"Partial"}])", K::interrupted, false, S("Partial"), S("oc:a4"),
         std::nullopt, std::nullopt, ""},
        {"provider error",
         R"({"id":"a5","role":"assistant","time":{"created":2000,"completed":2500},"error":{"name":"APIError"},"finish":"tool-calls"})",
         "[]", K::assistantText, true, std::nullopt, S("oc:a5"), std::nullopt, true, "reply"},
        {"finished",
         R"({"id":"a6","role":"assistant","modelID":"claude-sonnet-4-5","time":{"created":2000,"completed":2500},"finish":"stop"})",
         R"([{"type":"text","text":"All green."}])", K::assistantText, true, S("All green."), S("oc:a6"),
         std::nullopt, std::nullopt, "reply"},
        {"no id", R"({"role":"assistant","time":{"created":1734400000123.9,"completed":1}})", "[]",
         K::assistantText, true, std::nullopt, S("oc:1734400000123"), std::nullopt, std::nullopt, "reply"},
        {"no id, no time", R"({"role":"assistant"})", "[]", K::toolResult, false, std::nullopt, S("oc:0"),
         S("streaming"), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TranscriptState s = OpenCodeSessions::fold({message(c.info, c.parts)}, 4, 900);
        EXPECT_EQ(show(s.lastKind), show(c.kind));
        EXPECT_EQ(show(s.turnEnded), show(c.turnEnded));
        EXPECT_EQ(show(s.lastText), show(c.text));
        EXPECT_EQ(show(s.lastKey), show(c.key));
        EXPECT_EQ(show(s.lastStop), show(c.stop));
        EXPECT_EQ(show(s.lastError), show(c.error));
        EXPECT_EQ(waitHint(s), c.hint);
        EXPECT_EQ(s.turns, 4);
        EXPECT_EQ(s.tokens, 900);
    }
}

TEST(OpenCodeSessionsTest, SessionFoldsInOrder) {
    const QList<OpenCodeSessions::Message> session = {
        message(R"({"id":"u1","role":"user","time":{"created":1000}})",
                R"([{"type":"text","text":"fix the build"}])"),
        message(
            R"({"id":"a1","role":"assistant","modelID":"claude-opus-4-1","time":{"created":1100,"completed":1500},"finish":"tool-calls"})",
            R"([{"type":"text","text":"Checking the compiler output."},
                    {"type":"tool","tool":"bash","callID":"c1","state":{"status":"completed","input":{"command":"make"},"time":{"start":1200,"end":1900}}}])"),
        message(
            R"({"id":"a2","role":"assistant","time":{"created":2000}})",
            R"([{"type":"tool","tool":"edit","callID":"c2","state":{"status":"pending","input":{"filePath":"/src/main.c"},"time":{"start":2100}}}])"),
    };
    const TranscriptState s = OpenCodeSessions::fold(session, 1, 5000);
    EXPECT_EQ(s.model, QString("Opus"));
    EXPECT_EQ(s.lastKind, LineKind::assistantTool);
    EXPECT_EQ(s.lastTool, QString("edit"));
    EXPECT_EQ(s.lastKey, QString("oc:c2"));
    EXPECT_EQ(s.toolAt, 2100);
    EXPECT_EQ(s.lastAt, 2100); // the tool's end (1900) moved it past completed (1500) before
    EXPECT_EQ(s.saidRaw, QString("Checking the compiler output."));
    EXPECT_EQ(s.pendingRaw, (PendingCall{{}, {}, std::nullopt}));
    QStringList timeline;
    for (const LiveTailItem& item : *s.recent) {
        timeline << rawValue(item.kind) + ":" + item.name.value_or("") + ":" + item.text + "@" +
                        QString::number(item.at.value_or(-1));
    }
    EXPECT_EQ(timeline, (QStringList{"prompt::fix the build@1000", "text::Checking the compiler output.@1100",
                                     "tool:bash:make@1200", "tool:edit:/src/main.c@2100"}));
    EXPECT_EQ(OpenCodeSessions::fold({}, 0, 0), TranscriptState());

    TranscriptState late;
    OpenCodeSessions::foldMessage(
        message(
            R"({"id":"a","role":"assistant","time":{"created":10,"completed":20}})",
            R"([{"type":"tool","tool":"x","state":{"status":"completed","time":{"start":15,"end":90}}}])"),
        late);
    EXPECT_EQ(late.lastAt, 90);
}

TEST(OpenCodeSessionsTest, NumbersAndPaths) {
    EXPECT_EQ(OpenCodeSessions::ms(JSONValue(12.5)), 12.5);
    EXPECT_FALSE(OpenCodeSessions::ms(JSONValue(true)));
    EXPECT_FALSE(OpenCodeSessions::ms(JSONValue("12")));
    EXPECT_FALSE(OpenCodeSessions::ms(std::nullopt));
    EXPECT_EQ(OpenCodeSessions::path("ses_9f"), "opencode:ses_9f");
}

TEST(OpenCodeSessionsTest, KeyWithoutIdSpellsOutAnyCreationTime) {
    struct Case {
        const char* info;
        const char* key;
    };
    const Case cases[] = {
        {R"({"role":"user","time":{"created":1700000000000.7}})", "oc:1700000000000"},
        {R"({"role":"user","time":{"created":-0.5}})", "oc:0"},
        {R"({"role":"user","time":{"created":1e20}})", "oc:100000000000000000000"},
        {R"({"role":"user","time":{"created":-1e19}})", "oc:-10000000000000000000"},
    };
    for (const Case& c : cases) {
        TranscriptState s;
        OpenCodeSessions::foldMessage(message(c.info), s);
        EXPECT_EQ(s.lastKey, c.key) << c.info;
    }
}
