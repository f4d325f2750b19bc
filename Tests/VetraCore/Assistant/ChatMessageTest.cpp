#include "VetraCore/Assistant/ChatMessage.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vetra;

namespace {

JSONValue parsed(const char* text) { return *JSONValue::parse(QByteArray(text)); }

} // namespace

TEST(ChatMessage, BlocksReadFromTheWireByTheirType) {
    struct Case {
        const char* json;
        ContentBlock expected;
    };
    const QList<Case> cases{
        {R"({"type":"text","text":"hi"})", ContentBlock::text("hi")},
        {R"({"type":"text","text":5})", ContentBlock::text("")},
        {R"({"type":"tool_use","id":"t1","name":"add_task","input":{"title":"milk"}})",
         ContentBlock::toolUse("t1", "add_task", {{"title", "milk"}})},
        {R"({"type":"tool_use","id":"t2","name":"x","input":[1,2]})", ContentBlock::toolUse("t2", "x", {})},
        {R"({"type":"tool_use","id":"t3","name":"x"})", ContentBlock::toolUse("t3", "x", {})},
        {R"({"type":"tool_result","tool_use_id":"t1","content":"done"})", ContentBlock::toolResult("t1", "done")},
        {R"({"type":"thinking","thinking":"hmm","signature":"abc"})",
         ContentBlock::other(*parsed(R"({"type":"thinking","thinking":"hmm","signature":"abc"})").object())},
        {R"({"text":"no type"})", ContentBlock::other({{"text", "no type"}})},
        {R"({"type":3})", ContentBlock::other({{"type", 3}})},
        {R"({"type":"Text","text":"case"})", ContentBlock::other({{"type", "Text"}, {"text", "case"}})},
        {R"([1])", ContentBlock::other({})},
    };
    for (const Case& c : cases) EXPECT_EQ(ContentBlock(parsed(c.json)), c.expected) << c.json;
}

TEST(ChatMessage, AnUnknownBlockTravelsBackUnchangedAndToolUseAlwaysHasAnInput) {
    const JSONValue thinking = parsed(R"({"type":"thinking","thinking":"a/b","signature":"s"})");
    EXPECT_EQ(ContentBlock(thinking).json(), thinking);
    EXPECT_EQ(JSONText::compact(ContentBlock(parsed(R"({"type":"tool_use","id":"i","name":"n","input":"x"})")).json()),
              R"({"id":"i","input":{},"name":"n","type":"tool_use"})");
    EXPECT_EQ(JSONText::compact(ContentBlock::toolResult("t", "ok").json()),
              R"({"content":"ok","tool_use_id":"t","type":"tool_result"})");
}

TEST(ChatMessage, MessagesEncodeAsTheMessagesAPIWantsThem) {
    EXPECT_EQ(JSONText::compact(ChatMessage::user("open a/b").json()), R"({"content":"open a/b","role":"user"})");
    EXPECT_EQ(JSONText::compact(ChatMessage::blocks(ChatMessage::Role::assistant, {}).json()),
              R"({"content":[],"role":"assistant"})");
    const ChatMessage turn = ChatMessage::blocks(
        ChatMessage::Role::assistant, {ContentBlock::text("one"), ContentBlock::toolUse("t", "say_status", {})});
    EXPECT_EQ(JSONText::compact(turn.json()),
              R"({"content":[{"text":"one","type":"text"},{"id":"t","input":{},"name":"say_status","type":"tool_use"}],)"
              R"("role":"assistant"})");
    EXPECT_EQ(parseChatRole("assistant"), ChatMessage::Role::assistant);
    EXPECT_EQ(parseChatRole("User"), std::nullopt);
}

TEST(ChatMessage, JSONTextFailsOnlyOnNumbersJSONCannotCarry) {
    const JSONValue infinite = JSONValue::object({{"x", std::numeric_limits<double>::infinity()}});
    EXPECT_EQ(JSONText::compact(infinite), "null");
    EXPECT_FALSE(JSONText::data(infinite));
    EXPECT_EQ(JSONText::compact(JSONValue("a/b")), R"("a/b")");
    EXPECT_FALSE(JSONText::parse(QString()));
    EXPECT_FALSE(JSONText::parse(QStringLiteral("{nope")));
    EXPECT_EQ(JSONText::parse(QStringLiteral("[1,true]")), JSONValue::array({1, true}));
}

TEST(ChatMessage, ArgumentReadersAreLenientInTheirOwnWays) {
    const JSONObject args = *parsed(R"({"s":"  milk \n","n":3,"half":" 12.5 ","empty":"","word":"abc","t":true,)"
                                    R"("f":false,"nil":null,"list":[1],"obj":{}})")
                                 .object();
    EXPECT_EQ(Args::str(args, "s"), "milk");
    EXPECT_EQ(Args::str(args, "n"), "");
    EXPECT_EQ(Args::str(args, "missing"), "");
    struct Case {
        const char* key;
        std::optional<double> expected;
    };
    for (const Case& c : {Case{"n", 3}, Case{"half", 12.5}, Case{"empty", 0}, Case{"word", std::nullopt}, Case{"t", 1},
                          Case{"f", 0}, Case{"nil", 0}, Case{"list", std::nullopt}, Case{"obj", std::nullopt},
                          Case{"missing", std::nullopt}})
        EXPECT_EQ(Args::num(args, c.key), c.expected) << c.key;
}
