#include "VetraCore/AgentsScreen/AgentLive.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
JSONValue json(const char* text) { return *JSONValue::parse(QByteArray(text)); }
const char* kLive = R"({"id":"s1","agent":"codex","folder":"api","cwd":"/w/api","startedAt":5,
  "activity":{"state":"tool","name":"Bash"},"colour":"#6D9EF0","partial":false})";
} // namespace

TEST(AgentLiveJSON, EmptyWordsEncodeAsAnEmptyObject) {
    EXPECT_EQ(AgentWords(), (AgentWords{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_TRUE(AgentWords().isEmpty());
    EXPECT_EQ(*toJSON(AgentWords()), JSONValue(JSONObject()));
}

TEST(AgentLiveJSON, StrictDecoding) {
    const auto live = fromJSON<AgentLive>(json(kLive));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->agent, AgentKind::codex);
    EXPECT_EQ(live->activity, (AgentActivity{AgentLiveState::tool, QString("Bash"), std::nullopt}));
    EXPECT_EQ(live->model, std::nullopt);
    EXPECT_EQ(live->tail, std::nullopt);

    struct Case {
        const char* name;
        const char* text;
        bool decodes;
    };
    const Case cases[] = {
        {"missing partial",
         R"({"id":"s","agent":"claude","folder":"f","cwd":"","startedAt":1,"activity":{"state":"idle"},"colour":"#000000"})",
         false},
        {"null model",
         R"({"id":"s","agent":"claude","folder":"f","cwd":"","startedAt":1,"activity":{"state":"idle"},"colour":"#000000","partial":true,"model":null})",
         true},
        {"unknown agent",
         R"({"id":"s","agent":"Codex","folder":"f","cwd":"","startedAt":1,"activity":{"state":"idle"},"colour":"#000000","partial":true})",
         false},
        {"a run phase is no live state",
         R"({"id":"s","agent":"claude","folder":"f","cwd":"","startedAt":1,"activity":{"state":"running"},"colour":"#000000","partial":true})",
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromJSON<AgentLive>(json(c.text)).has_value(), c.decodes) << c.name;
    EXPECT_FALSE(fromJSON<AgentActivity>(json(R"({"state":"running"})")));
}

TEST(AgentLiveJSON, AbsentTailHasNoKeyAndAnEmptyOneStaysEmpty) {
    AgentLive live = *fromJSON<AgentLive>(json(kLive));
    const JSONValue encoded = *toJSON(live);
    EXPECT_FALSE(encoded["tail"]);
    EXPECT_FALSE(encoded["model"]);
    EXPECT_EQ(fromJSON<AgentLive>(encoded), live);

    JSONObject withTail = encoded.members();
    withTail.insert("tail", JSONArray());
    const auto decoded = fromJSON<AgentLive>(JSONValue(withTail));
    ASSERT_TRUE(decoded && decoded->tail);
    EXPECT_TRUE(decoded->tail->isEmpty());

    live.tail = QList<AgentTailItem>{{AgentTailItem::Kind::error, std::nullopt, QString("boom"), 7.0}};
    live.words = AgentWords{QString("hi"), QList<LiveQuestion>{{"Which?", QStringList{"a", "b"}}}, {}, {}};
    live.host = SessionHost{"kitty", true};
    live.waitingFor = WaitReason::plan;
    EXPECT_EQ(fromJSON<AgentLive>(*toJSON(live)), live);
}

TEST(AgentLiveJSON, SameKeyDifferentActivityIsADifferentValue) {
    AgentRow a;
    a.key = "live:1";
    AgentRow b = a;
    b.activity.state = AgentLiveState::thinking;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}
