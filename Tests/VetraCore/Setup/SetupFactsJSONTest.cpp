#include "VetraCore/Setup/SetupFactsJSON.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::Setup;

namespace {

const char* kFacts = R"({"platform":"linux","home":"/home/a","mic":"not-determined",
 "speech":{"binary":null},"macos":{"calendar":{"state":"unavailable","detail":""},
 "reminders":{"state":"ok","detail":""}},"agents":{"liveSessions":2,
 "claudeProjects":{"path":"/p","count":3},"codexSessions":{"path":"/s","exists":true}},
 "grok":{"path":"/g","isDefault":true,"appInstalled":false,"bots":["a"]},"loginItem":false,"extra":1})";

JSONObject factsObject() { return *JSONValue::parse(QByteArray(kFacts))->object(); }

} // namespace

TEST(SetupFactsJSON, ReadsAndWritesTheStoredForm) {
    const auto facts = fromJSON<Facts>(JSONValue(factsObject()));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->mic, MicAccess::notDetermined);
    EXPECT_FALSE(facts->speech.binary);
    EXPECT_FALSE(facts->speech.test);
    EXPECT_FALSE(facts->alexa);
    EXPECT_EQ(facts->agents.claudeProjects.count, 3);
    EXPECT_EQ(facts->grok.bots, QStringList{QStringLiteral("a")});

    const JSONValue written = *toJSON(*facts);
    EXPECT_FALSE(written.member(QStringLiteral("alexa")));
    EXPECT_FALSE(written[QStringLiteral("speech")]->member(QStringLiteral("binary")));
    EXPECT_EQ(fromJSON<Facts>(written), facts);

    Facts withAlexa = *facts;
    withAlexa.alexa = AlexaFact{AlexaState::hubOffline, std::nullopt, 0, 0, QStringLiteral("Off.")};
    const JSONValue alexa = *toJSON(withAlexa);
    EXPECT_EQ(alexa[QStringLiteral("alexa")]->member(QStringLiteral("state"))->string(),
              QStringLiteral("hub_offline"));
    EXPECT_FALSE(alexa[QStringLiteral("alexa")]->member(QStringLiteral("integration")));
    EXPECT_EQ(fromJSON<Facts>(alexa), withAlexa);
}

TEST(SetupFactsJSON, ABadMemberFailsTheWholeRead) {
    struct Case {
        const char* name;
        QString key;
        std::optional<JSONValue> value; // nothing: remove the key
    };
    const std::vector<Case> cases{
        {"no loginItem", QStringLiteral("loginItem"), std::nullopt},
        {"mic maybe", QStringLiteral("mic"), JSONValue("maybe")},
        {"mic in case form", QStringLiteral("mic"), JSONValue("notDetermined")},
        {"home a number", QStringLiteral("home"), JSONValue(3)},
        {"alexa state unknown", QStringLiteral("alexa"),
         JSONValue::object({{QStringLiteral("state"), "noHub"}})},
    };
    for (const auto& c : cases) {
        JSONObject o = factsObject();
        if (c.value)
            o.insert(c.key, *c.value);
        else
            o.remove(c.key);
        EXPECT_FALSE(fromJSON<Facts>(JSONValue(o))) << c.name;
    }
}
