#include "VetraCore/Home/SmartHome.h"
#include "../Connections/FakeHTTP.h"
#include "HomeFakes.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

struct SmartHomeRig {
    std::shared_ptr<FakeHomeAdapter> adapter = std::make_shared<FakeHomeAdapter>();
    double now = 1.7e12;
    SmartHome home{adapter, [this] { return now; }};

    SmartHomeRig() {
        using K = DeviceKind;
        adapter->devices = {
            homeDevice("light.living_room_lights", "Living Room Lights", "Living Room", K::light, "on"),
            homeDevice("light.bedroom_lights", "Bedroom Lights", "Bedroom", K::light),
            homeDevice("switch.geyser", "Bathroom Geyser", "Bathroom", K::switch_),
        };
    }
    Proposal propose(const QString& id, CommandAction a = CommandAction::turnOn) {
        auto made = run(home.run({id, a, std::nullopt}));
        EXPECT_TRUE(made.value) << plainOf(made.error).toStdString();
        return made.value.value_or(Proposal{});
    }
};

// The counter part of an id ("prop_<time>_<n>").
qint64 counterOf(const QString& id) { return id.section(u'_', 2).toLongLong(); }

} // namespace

TEST(SmartHome, IdsAreTimeInBase36AndACounter) {
    SmartHomeRig rig;
    const Proposal a = rig.propose("light.bedroom_lights");
    const Proposal b = rig.propose("light.bedroom_lights");
    EXPECT_TRUE(a.proposalId.startsWith("prop_loyw3v28_"));
    EXPECT_NE(a.proposalId, b.proposalId);
    EXPECT_EQ(counterOf(b.proposalId), counterOf(a.proposalId) + 1);
    // A refused proposal uses no counter value.
    EXPECT_EQ(plainOf(run(rig.home.run({"light.gone", CommandAction::turnOn, std::nullopt})).error),
              "Unknown device: light.gone");
    EXPECT_EQ(counterOf(rig.propose("switch.geyser").proposalId), counterOf(b.proposalId) + 1);
}

TEST(SmartHome, RunWordsAndRatesAndParksWithoutTouchingTheHome) {
    SmartHomeRig rig;
    const Proposal p = rig.propose("switch.geyser");
    EXPECT_EQ(p.description, "Turn on Bathroom Geyser");
    EXPECT_EQ(p.risk, HomeRisk::medium);
    EXPECT_EQ(p.deviceId, "switch.geyser");
    EXPECT_EQ(p.command, (Command{"switch.geyser", CommandAction::turnOn, std::nullopt}));
    EXPECT_FALSE(p.steps);
    EXPECT_EQ(p.createdAt, rig.now);
    EXPECT_TRUE(rig.home.hasPending(p.proposalId));
    EXPECT_TRUE(rig.adapter->executed.isEmpty());
}

TEST(SmartHome, RiskRule) {
    using K = DeviceKind;
    const std::pair<Device, HomeRisk> cases[] = {
        {homeDevice("media_player.ht", "Home Theater", "Den", K::media), HomeRisk::medium},
        {homeDevice("switch.wh", "Water Heater", "Bath", K::switch_), HomeRisk::medium},
        {homeDevice("switch.p", "Plug", "Bath", K::switch_, "off", {{"device_class", "water_heater"}}), HomeRisk::medium},
        {homeDevice("switch.r", "Immersion Rod", "Bath", K::switch_), HomeRisk::medium},
        {homeDevice("fan.c", "Ceiling Fan", "Bed", K::fan), HomeRisk::low},
        {homeDevice("light.l", "Lamp", "Bed", K::light, "off", {{"device_class", 3}}), HomeRisk::low},
    };
    for (const auto& [device, risk] : cases)
        EXPECT_EQ(SmartHome::risk(device), risk) << device.name.toStdString();
}

TEST(SmartHome, ApproveRunsOnceAndDenyRunsNothing) {
    SmartHomeRig rig;
    const Proposal p = rig.propose("light.bedroom_lights");
    const auto devices = run(rig.home.approve(p.proposalId));
    ASSERT_TRUE(devices.value);
    ASSERT_EQ(devices.value->size(), 1);
    EXPECT_EQ((*devices.value)[0].state, "on");
    EXPECT_EQ(rig.adapter->executed.size(), 1);
    // Approving the same id again runs nothing and says so.
    EXPECT_EQ(plainOf(run(rig.home.approve(p.proposalId)).error), "No pending proposal: " + p.proposalId);
    EXPECT_EQ(rig.adapter->executed.size(), 1);

    const Proposal q = rig.propose("light.bedroom_lights", CommandAction::turnOff);
    EXPECT_TRUE(rig.home.reject(q.proposalId));
    EXPECT_FALSE(rig.home.reject(q.proposalId));
    EXPECT_EQ(plainOf(run(rig.home.approve(q.proposalId)).error), "No pending proposal: " + q.proposalId);
    EXPECT_EQ(rig.adapter->executed.size(), 1);
}

TEST(SmartHome, ExpiredProposalsRunNothing) {
    const double tenMinutes = 10 * 60 * 1000; // a proposal lives ten minutes
    SmartHomeRig rig;
    const Proposal old = rig.propose("switch.geyser");
    rig.now += tenMinutes - 1;
    const Proposal young = rig.propose("light.bedroom_lights");
    EXPECT_EQ(rig.home.nextExpiry(), old.createdAt + tenMinutes);
    rig.now += 2;
    EXPECT_EQ(plainOf(run(rig.home.approve(old.proposalId)).error), SmartHome::expiredSentence);
    EXPECT_TRUE(rig.adapter->executed.isEmpty());
    EXPECT_FALSE(rig.home.hasPending(old.proposalId));
    // Pruning drops what outlived its time and keeps the rest.
    const Proposal older = rig.propose("light.living_room_lights");
    rig.now += tenMinutes;
    EXPECT_EQ(rig.home.prune(), QStringList({young.proposalId}));
    EXPECT_TRUE(rig.home.hasPending(older.proposalId));
    rig.now += 10;
    EXPECT_EQ(rig.home.prune(), QStringList({older.proposalId}));
    EXPECT_EQ(rig.home.nextExpiry(), std::nullopt);
}

TEST(SmartHome, SceneListFallsBackToBuiltIns) {
    SmartHomeRig rig;
    const auto builtIns = [](const QList<SceneOption>& list) {
        QList<std::optional<int>> counts;
        for (const SceneOption& s : list) {
            EXPECT_EQ(s.source, SceneOption::Source::builtIn);
            counts.append(s.stepCount);
        }
        return counts;
    };
    const QList<std::optional<int>> expected{4, 6, 3, 4};
    EXPECT_EQ(builtIns(*run(rig.home.listScenes()).value), expected); // no scene support
    rig.adapter->failScenes = true;
    EXPECT_EQ(builtIns(*run(rig.home.listScenes()).value), expected); // the hub failed
    rig.adapter->failScenes = false;
    rig.adapter->scenes = QList<SceneSummary>{{"scene.evening", "Evening", SceneSummary::Kind::scene}};
    const QList<SceneOption> hub = *run(rig.home.listScenes()).value;
    EXPECT_EQ(hub, (QList<SceneOption>{{"scene.evening", "Evening", std::nullopt, SceneOption::Source::hub}}));
}

TEST(SmartHome, ProposeScene) {
    SmartHomeRig rig;
    rig.adapter->scenes = QList<SceneSummary>{{"scene.evening", "Evening", SceneSummary::Kind::scene}};
    const Proposal hub = *run(rig.home.proposeScene("scene.evening")).value;
    EXPECT_EQ(hub.description, "Run scene: Evening");
    EXPECT_EQ(hub.steps, QList<Command>{});
    EXPECT_EQ(hub.sceneId, "scene.evening");
    // No hub scene matches "wake up": the built-in one still comes.
    const Proposal wake = *run(rig.home.proposeScene("wake up")).value;
    EXPECT_EQ(wake.sceneId, "wake_up");
    // Only the two lights and the geyser of this home match Wake Up's four steps.
    EXPECT_EQ(wake.description, "Run scene: Wake Up (3 steps)");
    EXPECT_EQ(wake.risk, HomeRisk::low);
    rig.adapter->scenes.reset();
    const Proposal night = *run(rig.home.proposeScene("good night")).value;
    EXPECT_EQ(night.description, "Run scene: Good Night (2 steps)");
    ASSERT_EQ(night.steps->size(), 2);
    EXPECT_EQ((*night.steps)[0], (Command{"light.living_room_lights", CommandAction::turnOff, std::nullopt}));
    EXPECT_EQ(plainOf(run(rig.home.proposeScene("dinner")).error), "Unknown scene: dinner");
    rig.adapter->devices = {homeDevice("cover.gate", "Gate", "Drive", DeviceKind::cover)};
    EXPECT_EQ(plainOf(run(rig.home.proposeScene("movie")).error), "No devices in this home match the \"Movie\" scene");
    rig.adapter->devices = {homeDevice("media_player.tv", "TV", "Den", DeviceKind::media)};
    EXPECT_EQ(run(rig.home.proposeScene("movie")).value->description, "Run scene: Movie (1 step)");
}

TEST(SmartHome, ApprovingScenesAndRawCalls) {
    SmartHomeRig rig;
    const Proposal night = *run(rig.home.proposeScene("good_night")).value;
    rig.adapter->failures.insert("light.bedroom_lights", "The hub refused");
    EXPECT_EQ(plainOf(run(rig.home.approve(night.proposalId)).error), "The hub refused");
    // The first step ran, the failing one was tried, nothing after it, and the proposal is gone.
    ASSERT_EQ(rig.adapter->executed.size(), 2);
    EXPECT_EQ(rig.adapter->executed[0].deviceId, "light.living_room_lights");
    EXPECT_FALSE(rig.home.hasPending(night.proposalId));

    rig.adapter->scenes = QList<SceneSummary>{{"script.bedtime", "Bedtime", SceneSummary::Kind::script}};
    const Proposal hub = *run(rig.home.proposeScene("bedtime")).value;
    EXPECT_TRUE(run(rig.home.approve(hub.proposalId)).value->isEmpty());
    EXPECT_EQ(rig.adapter->activated, QStringList({"script.bedtime"}));

    const ServiceCall call{"media_player", "volume_set", {{"entity_id", "media_player.echo"}}};
    const Proposal raw = rig.home.proposeRaw("Set Echo volume to 50%", call, QStringLiteral("media_player.echo"));
    EXPECT_EQ(raw.risk, HomeRisk::low);
    EXPECT_EQ(raw.deviceId, "media_player.echo");
    EXPECT_FALSE(raw.command);
    EXPECT_TRUE(run(rig.home.approve(raw.proposalId)).value->isEmpty());
    EXPECT_EQ(rig.adapter->rawCalls, QList<ServiceCall>{call});

    rig.adapter->raw = false;
    EXPECT_THROW(rig.home.proposeRaw("x", call), Plain);
    EXPECT_EQ(rig.adapter->rawCalls.size(), 1);
}
