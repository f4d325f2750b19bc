#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Approve/GraphemeClip.h"

#include <gmock/gmock.h>

using namespace vetra;
using ApproveWire::Agent;
using ApproveWire::Decision;
using ApproveWire::Kind;

namespace {

struct HookCase {
    const char* name;
    Agent agent;
    std::string hook;
    bool hasRequest;
    std::string tool = {};
    std::string summary = {};
    std::string cwd = {};
    std::string session = {};
};

TEST(ApproveWireRequest, HookEventsBecomeRequests) {
    const HookCase cases[] = {
        {"array", Agent::claude, "[1]", false},
        {"not json", Agent::claude, "hello", false},
        {"empty object", Agent::claude, "{}", true},
        {"empty object gemini", Agent::gemini, "{}", true},
        {"gemini permission", Agent::gemini,
         R"({"notification_type":"ToolPermission","details":{"title":"Shell"}})", true, "Shell", "Shell"},
        {"gemini other notification", Agent::gemini, R"({"notification_type":"Idle","message":"x"})", false},
        {"gemini numeric type", Agent::gemini, R"({"notification_type":3,"message":"hi"})", true, "", "hi"},
        {"gemini tool from toolName", Agent::gemini, R"({"details":{"toolName":"Edit","x":1}})", true, "Edit",
         "Edit"},
        {"claude ignores input title", Agent::claude, R"({"details":{"title":"Shell"}})", true},
        {"toolName fallback", Agent::claude, R"({"tool_name":"","toolName":"Edit"})", true, "Edit", "Edit"},
        {"bash command", Agent::claude, R"({"tool_name":"Bash","tool_input":{"command":"ls -la"}})", true,
         "Bash", "ls -la"},
        {"array command", Agent::codex, R"({"tool_name":"Bash","toolInput":{"command":["git","status"]}})",
         true, "Bash", "git status"},
        {"file path", Agent::claude, R"({"tool_name":"Read","tool_input":{"file_path":"/a/b.txt"}})", true,
         "Read", "Read /a/b.txt"},
        {"pattern", Agent::claude, R"({"tool_name":"Grep","tool_input":{"pattern":"needle"}})", true, "Grep",
         "Grep: needle"},
        {"empty input", Agent::claude, R"({"tool_name":"Bash","tool_input":{}})", true, "Bash", "Bash"},
        {"null input wins over later keys", Agent::claude,
         R"({"tool_name":"Bash","tool_input":null,"details":{"command":"x"}})", true, "Bash", "Bash"},
        {"message fallback", Agent::claude, R"({"message":"Claude needs your permission"})", true, "",
         "Claude needs your permission"},
        {"title fallback", Agent::claude, R"({"message":"","title":"T"})", true, "", "T"},
        {"subagent alone", Agent::claude, R"({"subagentType":"Explore"})", true, "", "Explore agent"},
        {"subagent with summary", Agent::claude,
         R"({"subagentType":"Plan","tool_name":"Bash","tool_input":{"cmd":"make"}})", true, "Bash",
         "Plan agent: make"},
        {"line feeds and blanks", Agent::claude,
         "{\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"\\t a\\nb \"}}", true, "Bash", "a\nb"},
        {"folder and session", Agent::claude,
         R"({"cwd":"","workspaceRoot":"/w","session_id":"","sessionId":"abc"})", true, "", "", "/w", "abc"},
    };
    for (const auto& c : cases) {
        const auto r = ApproveWire::request(c.hook, c.agent, 77);
        ASSERT_EQ(r.has_value(), c.hasRequest) << c.name;
        if (!r) continue;
        EXPECT_EQ(r->agent, c.agent) << c.name;
        EXPECT_EQ(r->kind, ApproveWire::answers(c.agent) ? Kind::approval : Kind::waiting) << c.name;
        EXPECT_EQ(r->tool, c.tool) << c.name;
        EXPECT_EQ(r->summary, c.summary) << c.name;
        EXPECT_EQ(r->cwd, c.cwd) << c.name;
        EXPECT_EQ(r->session, c.session) << c.name;
        EXPECT_EQ(r->pid, 77) << c.name;
    }
}

// A summary past its limit in characters keeps its head and its tail around the cut.
TEST(ApproveWireRequest, SummaryIsCutInTheMiddleAtItsLimitInCharacters) {
    const auto summaryOf = [](const std::string& message) {
        return ApproveWire::request(R"({"message":")" + message + "\"}", Agent::claude, 1)->summary;
    };
    const std::size_t limit = ApproveWire::summaryLimit;
    const std::string cut(ApproveWire::summaryCut);
    const std::size_t head = (limit - 3) / 2, tail = limit - 3 - head;
    EXPECT_TRUE(summaryOf(std::string(limit, 'a')) == std::string(limit, 'a'));
    EXPECT_TRUE(summaryOf(std::string(limit + 1, 'a')) == std::string(head, 'a') + cut + std::string(tail, 'a'));
    EXPECT_TRUE(summaryOf(std::string(limit, 'a') + "b") == std::string(head, 'a') + cut + std::string(tail - 1, 'a') + "b");
    // A thumbs-up with a skin tone is one character of two code points.
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    std::string thumbs;
    for (std::size_t i = 0; i < limit * 3 / 4; ++i)
        thumbs += thumb;
    EXPECT_TRUE(summaryOf(thumbs) == thumbs);
    std::string many;
    for (std::size_t i = 0; i < limit + 1; ++i)
        many += thumb;
    EXPECT_TRUE(summaryOf(many) == many.substr(0, head * 8) + cut + many.substr(0, tail * 8));
    EXPECT_EQ(clipGraphemes("e\xCC\x81xyz", 3), "e\xCC\x81x\xE2\x80\xA6");
}


namespace {
std::string times(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}
} // namespace

// Only a prefix of a long text is read, and it grows until the characters that decide the
// cut are settled: the cut is the one the whole text gives, whatever the characters' size.
TEST(ApproveWireRequest, LongTextsAreCutAsTheWholeTextWouldBe) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string acute = "\xCC\x81";                                 // a combining mark
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";          // two regional indicators
    const std::string coder = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"; // woman, joiner, laptop
    struct Case {
        const char* name;
        std::string text;
        std::string cut;
    };
    const std::string hugeFirst = "a" + times(acute, 20000);
    const Case cases[] = {
        {"a megabyte of plain letters", std::string(1 << 20, 'x'), std::string(399, 'x') + ellipsis},
        {"letters with combining marks", times("e" + acute, 5000), times("e" + acute, 399) + ellipsis},
        {"a first character of 40 kB", hugeFirst + std::string(5000, 'b'), hugeFirst + std::string(398, 'b') + ellipsis},
        {"flags, paired from the start", times(flag, 3000), times(flag, 399) + ellipsis},
        {"an odd regional indicator first", "\xF0\x9F\x87\xA9" + times(flag, 3000),
         "\xF0\x9F\x87\xA9" + times(flag, 398) + "\xF0\x9F\x87\xA9" + ellipsis},
        {"emoji joined by joiners", times(coder, 3000), times(coder, 399) + ellipsis},
        {"exactly the limit, long in bytes", times(coder, 400), times(coder, 400)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clipGraphemes(c.text, 400), c.cut) << c.name;
}

// The tail is found from a window at the end: it starts on a character of the whole text,
// whatever the characters before it, and neither half splits a character.
TEST(ApproveWireRequest, TheTailOfALongTextIsCutAsTheWholeTextWouldBe) {
    const std::string cut = " \xE2\x80\xA6 ";
    const std::string acute = "\xCC\x81";
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    struct Case {
        const char* name;
        std::string text;
        std::string clipped;
    };
    const Case cases[] = {
        {"the danger after padding", "echo " + std::string(30000, 'x') + "; rm -rf ~",
         "echo " + std::string(15, 'x') + cut + std::string(10, 'x') + "; rm -rf ~"},
        {"letters with combining marks", times("e" + acute, 5000), times("e" + acute, 20) + cut + times("e" + acute, 20)},
        {"flags, paired from the start", "a" + times(flag, 3000), "a" + times(flag, 19) + cut + times(flag, 20)},
        {"flags after a lone regional indicator", "\xF0\x9F\x87\xA9" + times(flag, 3000),
         "\xF0\x9F\x87\xA9" + times(flag, 19) + "\xF0\x9F\x87\xA9" + cut + "\xF0\x9F\x87\xAA" + times(flag, 19)},
        {"exactly the limit", std::string(43, 'q'), std::string(43, 'q')},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(clipMiddle({c.text}, 43, cut, 3) == c.clipped) << c.name;
}

// The summary of a long command is read in place: blanks trimmed at both ends, line breaks
// inside kept (joined, two commands would read as one), then cut.
TEST(ApproveWireRequest, ALongCommandIsSummarizedInPlace) {
    const std::string command = "\\n \\t echo one\\necho two " + std::string(1 << 20, 'z') + " \\n";
    const auto r = ApproveWire::request(R"({"tool_name":"Bash","tool_input":{"command":")" + command + R"("}})",
                                        Agent::claude, 1);
    ASSERT_TRUE(r);
    const std::size_t head = (ApproveWire::summaryLimit - 3) / 2, tail = ApproveWire::summaryLimit - 3 - head;
    EXPECT_TRUE(r->summary ==
                "echo one\necho two " + std::string(head - 18, 'z') + std::string(ApproveWire::summaryCut) + std::string(tail, 'z'));
    const auto shortOne = ApproveWire::request(R"({"tool_name":"Read","tool_input":{"file_path":" /a\nb "},)"
                                               R"("subagentType":"Explore"})",
                                               Agent::claude, 1);
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->summary, "Explore agent: Read  /a\nb");
}

TEST(ApproveWireSummary, ApplyPatchNamesItsFiles) {
    const auto input = PlainJSON::parse(
        R"({"command":"*** Begin Patch\n*** Update File:  src/a.txt \n*** Add File: docs/b.md\n*** Update File: src/a.txt\n"})");
    EXPECT_EQ(ApproveWire::summarize("apply_patch", &*input), "Edit a.txt, b.md");
    const auto noFiles = PlainJSON::parse(R"({"command":"echo"})");
    EXPECT_EQ(ApproveWire::summarize("apply_patch", &*noFiles), "echo");
    EXPECT_EQ(ApproveWire::summarize("WebFetch", nullptr), "WebFetch");
    const auto url = PlainJSON::parse(R"({"url":"https://x.org","query":"q"})");
    EXPECT_EQ(ApproveWire::summarize("WebFetch", &*url), "WebFetch: https://x.org");
}

// A plan is approved only where it is read and a question is answered only where it is
// seen: the summary carries the plan whole, and the questions each on its own line.
TEST(ApproveWireSummary, APlanCarriesItselfAndAQuestionItsQuestions) {
    struct Case {
        const char* name;
        const char* tool;
        const char* input;
        std::string summary;
    };
    const Case cases[] = {
        {"a plan", "ExitPlanMode", R"({"plan":"# Cache prices\n1. Add a cache\n2. Expire it hourly"})",
         "# Cache prices\n1. Add a cache\n2. Expire it hourly"},
        {"a plan with nothing in it", "ExitPlanMode", R"({"plan":""})", "ExitPlanMode"},
        {"two questions",
         "AskUserQuestion",
         R"({"questions":[{"question":"Which database?","header":"DB","options":[{"label":"Postgres"},{"label":"SQLite"}]},)"
         R"({"question":"Keep the old tables?","options":[{"label":"Yes"}]}]})",
         "Which database?\nKeep the old tables?"},
        {"questions without words", "AskUserQuestion", R"({"questions":[{"header":"DB"},"odd",{"question":""}]})",
         "AskUserQuestion"},
        {"another tool's plan is not read as one", "Bash", R"({"plan":"rm -rf /","command":"ls"})", "ls"},
    };
    for (const Case& c : cases) {
        const auto input = PlainJSON::parse(c.input);
        ASSERT_TRUE(input) << c.name;
        EXPECT_EQ(ApproveWire::summarize(c.tool, &*input), c.summary) << c.name;
    }
}

TEST(CodexPatchFiles, ListsBaseNamesOncePerName) {
    EXPECT_EQ(
        CodexPatch::files("*** Delete File: a/b/\n\n*** Add File: /\n*** Update File: c\n*** Update File: c"),
        (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(CodexPatch::files("no patch here").empty());
}

TEST(CodexPatchFiles, LargePatchNamesEachFileOnceInOrder) {
    // 200,000 files, then every file with an even number again under another folder.
    constexpr int files = 200000;
    std::string patch = "*** Begin Patch\n";
    for (int i = 0; i < files; ++i)
        patch += "*** Update File: src/f" + std::to_string(i) + ".rs\n@@\n-old\n+new\n";
    for (int i = 0; i < files; i += 2)
        patch += "*** Delete File: old/f" + std::to_string(i) + ".rs\n";
    patch += "*** End Patch";
    const auto names = CodexPatch::files(patch);
    ASSERT_EQ(names.size(), std::size_t(files));
    for (int i = 0; i < files; ++i)
        ASSERT_EQ(names[std::size_t(i)], "f" + std::to_string(i) + ".rs");
}

TEST(ApproveWireOutput, HookAnswersAreExact) {
    EXPECT_EQ(
        ApproveWire::hookOutput(Decision::allow),
        R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(ApproveWire::hookOutput(Decision::deny),
              R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Denied from Pindle."},)"
              R"("hookEventName":"PermissionRequest"}})");
    EXPECT_FALSE(ApproveWire::hookOutput(Decision::defer));
}

TEST(ApproveWireLines, RequestsAndRepliesRoundTrip) {
    const ApproveWire::Request r{Agent::codex, Kind::approval, "Bash", "rm -rf /tmp/x \"q\"",
                                 "/w/p",       "s-1",          4242};
    const std::string l = ApproveWire::line(r);
    EXPECT_EQ(l.back(), '\n');
    EXPECT_EQ(l.find('\n'), l.size() - 1);
    EXPECT_NE(l.find(R"(\/tmp\/x)"), std::string::npos); // the wire escapes slashes
    EXPECT_EQ(ApproveWire::parseRequest(l.substr(0, l.size() - 1)), r);
    EXPECT_EQ(ApproveWire::line(ApproveWire::Reply{Decision::deny}), "{\"decision\":\"deny\"}\n");
    EXPECT_EQ(ApproveWire::parseReply(R"({"x":1,"decision":"allow"})")->decision, Decision::allow);
}

TEST(ApproveWireLines, BadLinesDoNotDecode) {
    const char* replies[] = {R"({"decision":"Allow"})", R"({"decision":"maybe"})", R"({})", R"([])", "nope",
                             R"({"decision":1})"};
    for (const char* r : replies)
        EXPECT_FALSE(ApproveWire::parseReply(r)) << r;
    const char* requests[] = {
        R"({"agent":"claude","kind":"approval","tool":"","summary":"","cwd":"","session":""})",
        R"({"agent":"cursor","kind":"approval","tool":"","summary":"","cwd":"","session":"","pid":1})",
        R"({"agent":"claude","kind":"approval","tool":1,"summary":"","cwd":"","session":"","pid":1})",
        R"({"agent":"claude","kind":"approval","tool":"","summary":"","cwd":"","session":"","pid":1.5})",
    };
    for (const char* r : requests)
        EXPECT_FALSE(ApproveWire::parseRequest(r)) << r;
    EXPECT_TRUE(ApproveWire::parseRequest(
        R"({"extra":true,"pid":1,"agent":"grok","kind":"waiting","tool":"","summary":"","cwd":"","session":""})"));
}

TEST(ApproveWireAgents, NamesAndAnswers) {
    EXPECT_EQ(ApproveWire::agentFrom("gemini"), Agent::gemini);
    EXPECT_FALSE(ApproveWire::agentFrom("Claude"));
    EXPECT_FALSE(ApproveWire::agentFrom("cursor"));
    EXPECT_STREQ(ApproveWire::displayName(Agent::gemini), "Gemini CLI");
    EXPECT_TRUE(ApproveWire::answers(Agent::codex));
    EXPECT_FALSE(ApproveWire::answers(Agent::grok));
}

TEST(ApproveWireSocketPath, OneRuleForBothSides) {
    struct Case {
        const char* name;
        ApproveWire::SocketEnv env;
        bool runUserQualifies;
        std::string want;
    };
    const auto env = [](std::optional<std::string> sock, std::optional<std::string> run,
                        std::optional<std::string> data) {
        return ApproveWire::SocketEnv{"/home/u", std::move(sock), std::move(run), std::move(data), 1000};
    };
    const Case cases[] = {
        {"override wins", env("/tmp/s.sock", "/run/user/1000", {}), true, "/tmp/s.sock"},
        {"empty override ignored", env("", "/xdg", {}), true, "/xdg/Vetra Native/approve.sock"},
        {"runtime dir", env({}, "/xdg", {}), false, "/xdg/Vetra Native/approve.sock"},
        {"relative runtime dir ignored", env({}, "rel", {}), false,
         "/home/u/.local/share/Vetra Native/approve.sock"},
        {"run user when private", env({}, {}, {}), true, "/run/user/1000/Vetra Native/approve.sock"},
        {"data location", env({}, {}, {}), false, "/home/u/.local/share/Vetra Native/approve.sock"},
        {"data home", env({}, {}, "/d"), false, "/d/Vetra Native/approve.sock"},
    };
    for (const auto& c : cases) {
        const auto probe = [&](const std::string& p) { return p == "/run/user/1000" && c.runUserQualifies; };
        EXPECT_EQ(ApproveWire::socketPath(c.env, probe), c.want) << c.name;
    }
}

} // namespace
