#include "HomeRig.h"
#include "VetraNative/Home/HomeTools.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

struct ToolsRig {
    ServiceRig rig;
    std::unique_ptr<VoiceHome> host;
    void make() {
        rig.make();
        rig.refresh();
        host = std::make_unique<VoiceHome>(*rig.service);
    }
    void demo() {
        rig.store.write(JSONObject{{HomeService::demoKey, true}});
        make();
    }
    QString call(const QString& name, const JSONObject& args = {}) {
        for (const HomeTools::Tool& t : HomeTools::all())
            if (t.name == name) {
                const auto ran = run(t.run(*host, args));
                return ran.value ? *ran.value : QStringLiteral("threw: ") + plainOf(ran.error);
            }
        return QStringLiteral("no such tool");
    }
};

const QString waitingLine = ". Waiting for your approval in the Home card.";

} // namespace

TEST(HomeTools, SixToolsInOrder) {
    QStringList names, labels;
    for (const HomeTools::Tool& t : HomeTools::all()) {
        names.append(t.name);
        labels.append(t.label);
        EXPECT_EQ(t.inputSchema.member("type"), JSONValue("object")) << t.name.toStdString();
    }
    EXPECT_EQ(names, QStringList({"list_devices", "set_device", "run_scene", "alexa_say", "alexa_routine", "read_sensor"}));
    EXPECT_EQ(labels.first(), "Checking the home");
    const JSONValue setDevice = HomeTools::all()[1].inputSchema;
    EXPECT_EQ(setDevice.member("required"), JSONValue::array({"device"}));
    EXPECT_EQ(setDevice.member("properties")->member("state")->member("enum"), JSONValue::array({"on", "off"}));
}

TEST(HomeTools, NotConnected) {
    ToolsRig t;
    t.make();
    EXPECT_EQ(t.call("list_devices"), "No devices found.");
    EXPECT_EQ(t.call("alexa_say", {{"message", "hi"}}), Alexa::noHubSentence);
    EXPECT_EQ(t.call("set_device", {{"device", "   "}}), "Which device did you mean?");
    EXPECT_EQ(t.call("run_scene", {{"name", "movie"}}), "Pindle could not find a scene called \"movie\".");
}

TEST(HomeTools, DevicesScenesAndSensorsOfTheDemoHome) {
    ToolsRig t;
    t.demo();
    EXPECT_TRUE(t.call("list_devices").startsWith("Bathroom Geyser (Bathroom): off. Bedroom AC (Bedroom): off. "
                                                  "Living Room Lights (Living Room): on at 80%."));
    struct Case {
        JSONObject args;
        CommandAction action;
        std::optional<JSONObject> params;
    };
    const Case cases[] = {
        {{{"device", " bedroom lights "}, {"state", "off"}}, CommandAction::turnOff, std::nullopt},
        {{{"device", "bedroom lights"}, {"value", 30}}, CommandAction::setBrightness, JSONObject{{"brightness", 30}}},
        {{{"device", "bedroom lights"}, {"state", "OFF"}}, CommandAction::turnOn, std::nullopt},
        {{{"device", "bedroom lights"}, {"value", "high"}}, CommandAction::turnOn, std::nullopt},
        {{{"device", "bedroom fan"}, {"value", 2}}, CommandAction::turnOn, std::nullopt},
        {{{"device", "bedroom fan"}, {"value", " high"}}, CommandAction::setSpeed, JSONObject{{"speed", " high"}}},
        {{{"device", "ac"}, {"value", 22}}, CommandAction::setTemperature, JSONObject{{"temperature", 22}}},
    };
    for (const Case& c : cases) {
        const QString answer = t.call("set_device", c.args);
        ASSERT_TRUE(answer.startsWith("Proposed: ")) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith(waitingLine));
        const Proposal p = t.rig.service->pending().last();
        EXPECT_EQ(p.command->action, c.action) << answer.toStdString();
        EXPECT_EQ(p.command->params, c.params) << answer.toStdString();
    }
    EXPECT_EQ(t.call("set_device", {{"device", "bedroom temperature"}}),
              "Bedroom Temperature is a read-only sensor and cannot be changed.");
    EXPECT_EQ(t.call("set_device", {{"device", "kettle"}}), "Pindle could not find a device matching \"kettle\".");
    const qsizetype held = t.rig.service->pending().size();
    EXPECT_EQ(t.call("run_scene", {{"name", "good night"}}),
              "Proposed scene Good Night: 4 devices to change" + waitingLine);
    EXPECT_EQ(t.rig.service->pending().size(), held + 1);
    EXPECT_EQ(t.call("read_sensor", {{"name", "bedroom temperature"}}), "Bedroom Temperature is 29.5°C.");
    EXPECT_EQ(t.call("read_sensor"), "Bedroom Temperature is 29.5°C."); // "temperature" when no name
    EXPECT_EQ(t.call("read_sensor", {{"name", "geyser"}}), "Pindle could not find a sensor matching \"geyser\".");
    // Nothing the tools did changed the home.
    EXPECT_EQ(t.rig.service->devices()[3].state, "off");
}

TEST(HomeTools, EchoesThroughTheHub) {
    FakeHub hub;
    alexaHomeOf(hub);
    ToolsRig t;
    t.rig.hub(hub);
    t.make();
    EXPECT_EQ(t.call("alexa_say", {{"message", " Dinner "}, {"device", "KITCHEN"}}),
              "Proposed: Announce on Kitchen: \"Dinner\"" + waitingLine);
    EXPECT_EQ(t.call("alexa_say", {{"message", "Dinner"}, {"announce", false}, {"device", "nowhere"}}),
              "Proposed: Alexa says on Den: \"Dinner\"" + waitingLine); // the first Echo
    EXPECT_EQ(t.call("alexa_say", {{"message", ""}}), "Type what Alexa should say.");
    EXPECT_EQ(t.call("alexa_routine", {{"name", "MORNING"}}), "Proposed: Run Alexa routine: Good morning" + waitingLine);
    // Not among the routines, but Alexa Media Player runs routines by name.
    EXPECT_EQ(t.call("alexa_routine", {{"name", "Bedtime"}}), "Proposed: Run Alexa routine \"Bedtime\" on Den" + waitingLine);
    EXPECT_EQ(t.call("alexa_routine", {{"name", ""}}), "Type the routine name, as it is in the Alexa app.");
    EXPECT_TRUE(hub.calls.isEmpty());
}
