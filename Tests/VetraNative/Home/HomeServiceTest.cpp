#include "HomeRig.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Home/HomeSimulator.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

// The demo home, for proposals that need a backend but no hub.
void demo(ServiceRig& rig) {
    rig.store.write(JSONObject{{HomeService::demoKey, true}});
    rig.make();
    rig.refresh();
}

const Device& deviceOf(const HomeService& s, const QString& id) {
    for (const Device& d : s.devices())
        if (d.id == id) return d;
    static const Device none;
    return none;
}

int delaysOf(const RecordingTimers& t, double seconds) { return int(t.delays.count(seconds)); }

} // namespace

TEST(HomeService, WithoutAHubNothingIsConnected) {
    for (const QString& url : {QString(), QStringLiteral("   ")}) {
        ServiceRig rig;
        if (!url.isNull()) rig.secrets = {{HomeService::urlKey, url}, {HomeService::tokenKey, "tok"}};
        rig.make();
        rig.refresh();
        EXPECT_EQ(rig.service->backend(), HomeBackend::notConnected);
        EXPECT_TRUE(rig.service->devices().isEmpty());
        ASSERT_EQ(rig.service->scenes().size(), 4);
        EXPECT_EQ(rig.service->scenes()[0].source, SceneOption::Source::builtIn);
        const qint64 before = rig.service->revision();
        turnTheLoop(); // the not-connected adapter's one disconnect arrives
        EXPECT_EQ(rig.service->revision(), before + 1);
        EXPECT_FALSE(rig.service->hubReason());
        const AlexaView view = *run(rig.service->alexaView()).value;
        EXPECT_EQ(view.state, AlexaState::noHub);
        EXPECT_EQ(view.message, Alexa::noHubSentence);
        EXPECT_FALSE(view.hubUrl);
        rig.service->wake(); // nothing to wake
        EXPECT_EQ(plainOf(run(rig.service->proposeCommand("light.x", CommandAction::turnOn, std::nullopt)).error),
                  "Unknown device: light.x");
        EXPECT_EQ(plainOf(run(rig.service->proposeAlexa({{"kind", "speak"}})).error), Alexa::noHubSentence);
        EXPECT_TRUE(rig.grew.isEmpty());
    }
}

TEST(HomeService, FollowsTheHub) {
    FakeHub hub;
    alexaHomeOf(hub);
    ServiceRig rig;
    rig.secrets = {{HomeService::urlKey, "  " + hub.base() + "/ "}, {HomeService::tokenKey, hub.token}};
    rig.make();
    rig.refresh();
    EXPECT_EQ(rig.service->backend(), HomeBackend::homeAssistant);
    EXPECT_EQ(rig.service->hubUrl(), hub.base() + "/"); // trimmed of spaces only
    EXPECT_EQ(rig.service->devices().size(), 5);
    EXPECT_EQ(deviceOf(*rig.service, "media_player.kitchen").room, "Kitchen");
    ASSERT_TRUE(rig.service->alexa());
    EXPECT_EQ(rig.service->alexa()->state, AlexaState::ready);
    EXPECT_EQ(rig.service->alexa()->devices.size(), 2);
    EXPECT_TRUE(rig.service->alexa()->routinesByName);

    // A device event replaces in place; a new one goes at the end.
    hub.event("light.desk", FakeHub::state("light.desk", "on", {{"friendly_name", "Desk Lamp"}}));
    hub.event("fan.new", FakeHub::state("fan.new", "on"));
    ASSERT_TRUE(waitFor([&] { return rig.service->devices().size() == 6; }));
    EXPECT_EQ(rig.service->devices()[0].state, "on");
    EXPECT_EQ(rig.service->devices().last().id, "fan.new");

    // Media events of an Echo are gathered into one Alexa refresh; other devices ask none.
    rig.timers.advance(0.3); // the refresh the sign-in asked for
    turnTheLoop();
    const int before = delaysOf(rig.timers, 0.25);
    hub.event("media_player.kitchen", FakeHub::state("media_player.kitchen", "playing", {{"friendly_name", "Kitchen"}}));
    hub.event("media_player.kitchen", FakeHub::state("media_player.kitchen", "paused", {{"friendly_name", "Kitchen"}}));
    hub.event("light.desk", FakeHub::state("light.desk", "off"));
    ASSERT_TRUE(waitFor([&] { return deviceOf(*rig.service, "light.desk").state == "off"; }));
    EXPECT_EQ(delaysOf(rig.timers, 0.25), before + 1);

    // A drop shows the reason until the hub is back.
    hub.dropAll();
    ASSERT_TRUE(waitFor([&] { return rig.service->hubReason().has_value(); }));
    rig.timers.advance(1);
    ASSERT_TRUE(waitFor([&] { return !rig.service->hubReason().has_value(); }));
    EXPECT_EQ(hub.connections, 2);
    rig.service->wake();
    ASSERT_TRUE(waitFor([&] { return hub.connections == 3; }));
}

TEST(HomeService, HoldsAndSettlesProposals) {
    ServiceRig rig;
    demo(rig);
    ASSERT_EQ(rig.service->backend(), HomeBackend::simulator);
    ASSERT_EQ(rig.service->devices().size(), 8);
    const qint64 r0 = rig.service->revision();
    const Proposal p = *run(rig.service->proposeCommand("light.bedroom_lights", CommandAction::turnOn, std::nullopt)).value;
    EXPECT_EQ(rig.service->pending(), QList<Proposal>{p});
    EXPECT_EQ(rig.service->revision(), r0 + 1);
    EXPECT_EQ(rig.grew, QList<Proposal>{p});
    EXPECT_EQ(deviceOf(*rig.service, "light.bedroom_lights").state, "off"); // nothing changed yet

    const qint64 r1 = rig.service->revision();
    const HomeService::Outcome unknown = *run(rig.service->approve("prop_nope")).value;
    EXPECT_EQ(unknown, (HomeService::Outcome{false, {}, QStringLiteral("No such proposal")}));
    EXPECT_EQ(rig.service->revision(), r1);

    const HomeService::Outcome done = *run(rig.service->approve(p.proposalId)).value;
    EXPECT_TRUE(done.ok);
    ASSERT_EQ(done.devices.size(), 1);
    EXPECT_EQ(rig.service->devices()[3].id, "light.bedroom_lights"); // replaced in its place
    EXPECT_EQ(rig.service->devices()[3].state, "on");
    EXPECT_TRUE(rig.service->pending().isEmpty());
    // A proposal runs once.
    EXPECT_EQ(run(rig.service->approve(p.proposalId)).value->error, "No such proposal");

    // A refused run removes the proposal and says why.
    const Proposal bad =
        *run(rig.service->proposeCommand("light.bedroom_lights", CommandAction::setTemperature, JSONObject{{"temperature", 20}})).value;
    const qint64 r2 = rig.service->revision();
    const HomeService::Outcome refused = *run(rig.service->approve(bad.proposalId)).value;
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "\"set_temperature\" is not supported for light devices");
    EXPECT_TRUE(rig.service->pending().isEmpty());
    EXPECT_EQ(rig.service->revision(), r2 + 1);

    // Denying an unknown id says so and still counts.
    const qint64 r3 = rig.service->revision();
    EXPECT_FALSE(rig.service->deny("prop_nope"));
    EXPECT_EQ(rig.service->revision(), r3 + 1);
    const Proposal scene = *run(rig.service->proposeScene("movie")).value;
    EXPECT_TRUE(rig.service->deny(scene.proposalId));
    EXPECT_EQ(run(rig.service->approve(scene.proposalId)).value->error, "No such proposal");
    EXPECT_EQ(rig.grew.size(), 3);
}

TEST(HomeService, AWaitingProposalExpires) {
    const double tenMinutes = 10 * 60 * 1000; // a proposal lives ten minutes
    ServiceRig rig;
    demo(rig);
    const Proposal p = *run(rig.service->proposeCommand("switch.bathroom_geyser", CommandAction::turnOn, std::nullopt)).value;
    rig.now += tenMinutes / 2;
    rig.timers.advance(tenMinutes / 2000);
    EXPECT_EQ(rig.service->pending().size(), 1);
    rig.now += tenMinutes / 2 + 10;
    rig.timers.advance(tenMinutes / 2000 + 1);
    EXPECT_TRUE(rig.service->pending().isEmpty());
    EXPECT_FALSE(rig.service->smartHome()->hasPending(p.proposalId));
    EXPECT_EQ(run(rig.service->approve(p.proposalId)).value->error, "No such proposal");
    EXPECT_EQ(deviceOf(*rig.service, "switch.bathroom_geyser").state, "off");
}

TEST(HomeService, EchoProposals) {
    FakeHub hub;
    alexaHomeOf(hub);
    ServiceRig rig;
    rig.over(hub);
    ASSERT_EQ(rig.service->alexa()->state, AlexaState::ready);
    const qsizetype asked = hub.received.size();
    const Proposal volume =
        *run(rig.service->proposeAlexa({{"kind", "volume"}, {"deviceId", "media_player.kitchen"}, {"level", 0.5}})).value;
    EXPECT_EQ(volume.description, "Set Kitchen volume to 50%");
    EXPECT_EQ(volume.deviceId, "media_player.kitchen");
    EXPECT_EQ(volume.risk, HomeRisk::low);
    const Proposal routine =
        *run(rig.service->proposeAlexa({{"kind", "routine"}, {"routineId", "button.kitchen_good_morning"}})).value;
    EXPECT_FALSE(routine.deviceId);
    EXPECT_EQ(hub.received.size(), asked); // the cached view was used, nothing reached the hub
    EXPECT_EQ(plainOf(run(rig.service->proposeAlexa({{"kind", "speak"}, {"deviceId", "media_player.kitchen"}})).error),
              "Type what Alexa should say.");
    EXPECT_TRUE(run(rig.service->approve(volume.proposalId)).value->ok);
    ASSERT_EQ(hub.calls.size(), 1);
    EXPECT_EQ(hub.calls[0].value("service"), JSONValue("volume_set"));
    EXPECT_EQ(hub.calls[0].value("service_data"),
              JSONValue::object({{"entity_id", "media_player.kitchen"}, {"volume_level", 0.5}}));
}

// The hub stops taking the token (revoked in its settings): its devices are no longer listed.
TEST(HomeService, AHubThatRejectsTheTokenTakesItsDevicesAlong) {
    FakeHub hub;
    alexaHomeOf(hub);
    ServiceRig rig;
    rig.over(hub);
    ASSERT_EQ(rig.service->devices().size(), 5);
    hub.token = QStringLiteral("a-new-token");
    hub.dropAll();
    ASSERT_TRUE(waitFor([&] { return rig.service->hubReason().has_value(); }));
    EXPECT_EQ(rig.service->devices().size(), 5) << "a drop alone keeps them";
    rig.timers.advance(1);
    ASSERT_TRUE(waitFor([&] { return rig.service->hubReason() == HomeAssistantAdapter::rejectedToken; }));
    EXPECT_TRUE(rig.service->devices().isEmpty());
    EXPECT_EQ(hub.connections, 2);
}

TEST(HomeService, RebuildDropsWhatCameFromTheHub) {
    FakeHub hub;
    alexaHomeOf(hub);
    ServiceRig rig;
    rig.over(hub);
    run(rig.service->proposeCommand("light.desk", CommandAction::turnOn, std::nullopt));
    ASSERT_EQ(rig.service->pending().size(), 1);
    rig.secrets.clear();
    rig.service->rebuild();
    EXPECT_TRUE(rig.service->pending().isEmpty());
    EXPECT_FALSE(rig.service->alexa());
    EXPECT_FALSE(rig.service->hubReason());
    EXPECT_EQ(rig.service->devices().size(), 5); // until the refresh it started has finished
    EXPECT_EQ(rig.service->backend(), HomeBackend::notConnected);
    ASSERT_TRUE(waitFor([&] { return rig.service->devices().isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return hub.open() == 0; })); // the old hub adapter let go
}

TEST(HomeService, StagesAPictureForRenders) {
    ServiceRig rig;
    rig.make();
    rig.service->stageForRender({"Turn on Lamp", "Run scene: Movie (3 steps)"}, std::nullopt, HomeSimulator::seedIndianHome());
    EXPECT_EQ(rig.service->backend(), HomeBackend::simulator);
    ASSERT_EQ(rig.service->pending().size(), 2);
    EXPECT_EQ(rig.service->pending()[1].proposalId, "render-1");
    EXPECT_EQ(rig.service->pending()[0].risk, HomeRisk::medium);
    EXPECT_EQ(rig.service->scenes().size(), 4);
}

TEST(HomeService, ObserversHearOnlyChanges) {
    ServiceRig rig;
    rig.make();
    int heard = 0;
    QObject::connect(rig.service.get(), &HomeService::changed, [&] { ++heard; });
    AlexaView view;
    view.message = "x";
    rig.service->setAlexa(view);
    rig.service->setAlexa(view);
    EXPECT_EQ(heard, 1);
    rig.service->setAlexa(std::nullopt);
    EXPECT_EQ(heard, 2);
    rig.service->setHubReason(QStringLiteral("a"));
    rig.service->setHubReason(QStringLiteral("a"));
    rig.service->setDevices({});
    EXPECT_EQ(heard, 3);
}

TEST(HomeService, RebuildsOnlyWhenTheHubsSettingsChanged) {
    FakeHub hub;
    alexaHomeOf(hub);
    ServiceRig rig;
    rig.over(hub);
    ASSERT_EQ(hub.connections, 1);
    run(rig.service->proposeCommand("light.desk", CommandAction::turnOn, std::nullopt));
    rig.service->settingsChanged(); // the same settings saved again: the hub and the proposal stay
    turnTheLoop();
    EXPECT_EQ(hub.connections, 1);
    EXPECT_EQ(rig.service->pending().size(), 1);
    rig.secrets.insert(HomeService::tokenKey, "another-token");
    rig.service->settingsChanged();
    EXPECT_TRUE(rig.service->pending().isEmpty());
    ASSERT_TRUE(waitFor([&] { return hub.connections == 2; }));
    // The demo home from its Setup field, while no hub is set up.
    rig.secrets = {{SecretKey::homeDemo, "on"}};
    rig.service->settingsChanged();
    EXPECT_EQ(rig.service->backend(), HomeBackend::simulator);
    // The closed hub's waiting reads end in a later turn; the test waits for them, so none is
    // left suspended.
    ASSERT_TRUE(waitFor([&] { return !rig.service->devices().isEmpty(); }));
    turnTheLoop();
}

// The demo home's switch decides once it is used, whatever an earlier version left in the
// vault: off turns a vault's "on" off, on needs nothing in the vault, and until the switch is
// used the vault's value still holds.
TEST(HomeService, TheDemoSwitchDecidesOverTheVaultsEarlierValue) {
    struct Case {
        const char* name;
        std::optional<QString> vault;
        std::optional<bool> switched;
        bool demo;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, false},
        {"the vault's on, the switch never used", QStringLiteral("on"), std::nullopt, true},
        {"the vault's on, switched off", QStringLiteral("on"), false, false},
        {"switched on", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRig rig;
        if (c.vault) rig.secrets = {{SecretKey::homeDemo, *c.vault}};
        rig.make();
        if (c.switched) QCoro::waitFor(rig.service->setDemoEnabled(*c.switched));
        else rig.refresh();
        EXPECT_EQ(rig.service->demoEnabled(), c.demo);
        EXPECT_EQ(rig.service->backend(), c.demo ? HomeBackend::simulator : HomeBackend::notConnected);
        EXPECT_EQ(rig.service->devices().isEmpty(), !c.demo);
        turnTheLoop();
    }
}
