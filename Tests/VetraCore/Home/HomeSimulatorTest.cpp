#include "VetraCore/Home/HomeSimulator.h"
#include "../Connections/FakeHTTP.h"
#include "HomeFakes.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cmath>

using namespace vetra;
using namespace vetra::test;

namespace {

constexpr double minute = 60'000;

struct SimulatorRig {
    double now = 1.7e12;
    double tick = 0; // how far the clock moves at every read
    QList<SimulatorSnapshot> persisted;
    QList<DeviceEvent> events;
    HomeSimulator home{std::nullopt, std::nullopt, [this] { return now += tick; },
                       [this](const SimulatorSnapshot& s) { persisted.append(s); }};
    HomeSubscription sub = home.subscribe([this](const DeviceEvent& e) { events.append(e); });

    Device device(const QString& id) { return *run(home.getState(id)).value.value(); }
    QString state(const QString& id) { return device(id).state; }
    Ran<Device> exec(const QString& id, CommandAction a, std::optional<JSONObject> p = std::nullopt) {
        return run(home.execute({id, a, std::move(p)}));
    }
    // Events about one device id so far.
    int eventsFor(const QString& id) const {
        int n = 0;
        for (const DeviceEvent& e : events)
            if (e.device && e.device->id == id) ++n;
        return n;
    }
};

} // namespace

TEST(HomeSimulator, SampleHomeInOrder) {
    SimulatorRig rig;
    QStringList ids;
    const QList<Device> listed = *run(rig.home.listDevices()).value;
    for (const Device& d : listed)
        ids.append(d.id);
    EXPECT_EQ(ids, QStringList({"switch.bathroom_geyser", "climate.bedroom_ac", "light.living_room_lights",
                                "light.bedroom_lights", "fan.bedroom_fan", "media_player.living_tv",
                                "sensor.bedroom_temperature", "sensor.water_heater_temperature"}));
    EXPECT_FALSE(run(rig.home.getState("light.nowhere")).value.value());
    EXPECT_EQ(HomeSimulator::text(25), "25");
    EXPECT_EQ(HomeSimulator::text(29.5), "29.5");
}

TEST(HomeSimulator, ConnectedComesAfterSubscribe) {
    SimulatorRig rig;
    EXPECT_TRUE(rig.events.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.events.size(), 1);
    EXPECT_EQ(rig.events[0], DeviceEvent::connected());
}

TEST(HomeSimulator, ThermalModels) {
    {
        SimulatorRig rig;
        rig.now += 10 * minute;
        EXPECT_EQ(rig.state(HomeSimulator::geyserSensor), "25"); // off: the target is 25
    }
    {
        SimulatorRig rig;
        ASSERT_TRUE(rig.exec(HomeSimulator::geyserSwitch, CommandAction::turnOn).value);
        rig.now += 4 * minute;
        EXPECT_EQ(rig.state(HomeSimulator::geyserSensor), "47.1"); // 25 + 35 (1 - 1/e)
        EXPECT_EQ(rig.eventsFor(HomeSimulator::geyserSensor), 1);
        // Listing again a moment later moves nothing and tells nothing.
        rig.now += 3;
        EXPECT_EQ(rig.state(HomeSimulator::geyserSensor), "47.1");
        EXPECT_EQ(rig.eventsFor(HomeSimulator::geyserSensor), 1);
    }
    {
        SimulatorRig rig;
        ASSERT_TRUE(rig.exec(HomeSimulator::acDevice, CommandAction::setTemperature, JSONObject{{"temperature", 22}}).value);
        rig.now += 6 * minute;
        EXPECT_EQ(rig.state(HomeSimulator::bedroomSensor), "24.8"); // 22 + 7.5 / e
    }
    for (const std::optional<JSONValue>& target : {std::optional<JSONValue>(0), std::optional<JSONValue>()}) {
        QList<Device> seed = HomeSimulator::seedIndianHome();
        seed[1].state = "on";
        if (target)
            seed[1].attributes.insert("target_temperature", *target);
        else
            seed[1].attributes.remove("target_temperature");
        double now = 0;
        HomeSimulator home(seed, std::nullopt, [&] { return now; });
        now = 60 * minute; // long enough to arrive
        const Device bedroom = *run(home.getState(HomeSimulator::bedroomSensor)).value.value();
        EXPECT_EQ(bedroom.state, "24") << (target ? "target 0" : "no target");
    }
}

TEST(HomeSimulator, Approach) {
    EXPECT_EQ(Thermal::approach(10, 20, 0, 100), 10);
    EXPECT_EQ(Thermal::approach(10, 20, -5, 100), 10);
    EXPECT_EQ(Thermal::approach(10, 20, 5, 0), 20);
    EXPECT_TRUE(std::isnan(Thermal::approach(NAN, 20, 5, 100)));
    EXPECT_DOUBLE_EQ(Thermal::approach(30, 20, 100, 100), 20 + 10 / M_E);
}

TEST(HomeSimulator, CommandsByKind) {
    using A = CommandAction;
    struct Case {
        const char* name;
        QString id;
        A action;
        std::optional<JSONObject> params;
        QString state;         // "" when refused
        QString attribute;     // checked when not empty
        JSONValue value;       // its value
        QString refusal;       // the sentence of a refused command
    };
    const Case cases[] = {
        {"hot", "climate.bedroom_ac", A::setTemperature, JSONObject{{"temperature", 35}}, "on", "target_temperature", 30, ""},
        {"cold", "climate.bedroom_ac", A::setTemperature, JSONObject{{"temperature", 10}}, "on", "target_temperature", 16, ""},
        {"as text", "climate.bedroom_ac", A::setTemperature, JSONObject{{"temperature", "20"}}, "on", "target_temperature", 20, ""},
        {"a word", "climate.bedroom_ac", A::setTemperature, JSONObject{{"temperature", "warm"}}, "", "", {},
         "set_temperature requires a numeric params.temperature"},
        {"temperature for a light", "light.bedroom_lights", A::setTemperature, JSONObject{{"temperature", 20}}, "", "", {},
         "\"set_temperature\" is not supported for light devices"},
        {"dim to nothing", "light.living_room_lights", A::setBrightness, JSONObject{{"brightness", 0}}, "off", "brightness", 0, ""},
        {"too bright", "light.bedroom_lights", A::setBrightness, JSONObject{{"brightness", 150}}, "on", "brightness", 100, ""},
        {"negative", "light.bedroom_lights", A::setBrightness, JSONObject{{"brightness", -3}}, "off", "brightness", 0, ""},
        {"no brightness", "light.bedroom_lights", A::setBrightness, std::nullopt, "", "", {},
         "set_brightness requires a numeric params.brightness"},
        {"speed without params", "fan.bedroom_fan", A::setSpeed, std::nullopt, "on", "speed", "medium", ""},
        {"speed high", "fan.bedroom_fan", A::setSpeed, JSONObject{{"speed", "high"}}, "on", "speed", "high", ""},
        {"speed as number", "fan.bedroom_fan", A::setSpeed, JSONObject{{"speed", 2}}, "", "", {},
         "set_speed expects one of low, medium, high"},
        {"speed fast", "fan.bedroom_fan", A::setSpeed, JSONObject{{"speed", "fast"}}, "", "", {},
         "set_speed expects one of low, medium, high"},
        {"fan on from off", "fan.bedroom_fan", A::turnOn, std::nullopt, "on", "speed", "medium", ""},
        {"fan off", "fan.bedroom_fan", A::turnOff, std::nullopt, "off", "speed", "off", ""},
        {"open a light", "light.bedroom_lights", A::open, std::nullopt, "", "", {},
         "\"open\" is not supported for light devices"},
        {"a sensor", "sensor.bedroom_temperature", A::turnOn, std::nullopt, "", "", {},
         "\"Bedroom Temperature\" is a read-only sensor"},
        {"unknown", "light.attic", A::turnOn, std::nullopt, "", "", {}, "Unknown device: light.attic"},
        {"tv on", "media_player.living_tv", A::turnOn, std::nullopt, "on", "", {}, ""},
    };
    for (const Case& c : cases) {
        SimulatorRig rig;
        const auto before = *run(rig.home.listDevices()).value;
        const auto result = rig.exec(c.id, c.action, c.params);
        if (c.state.isEmpty()) {
            EXPECT_EQ(plainOf(result.error), c.refusal) << c.name;
            EXPECT_EQ(*run(rig.home.listDevices()).value, before) << c.name;
            continue;
        }
        ASSERT_TRUE(result.value) << c.name << ": " << plainOf(result.error).toStdString();
        EXPECT_EQ(result.value->state, c.state) << c.name;
        if (!c.attribute.isEmpty()) {
            EXPECT_EQ(result.value->attributes.value(c.attribute), c.value) << c.name;
        }
        EXPECT_EQ(rig.device(c.id), *result.value) << c.name;
        EXPECT_EQ(rig.eventsFor(c.id), 1) << c.name;
    }
}

TEST(HomeSimulator, FansAndCovers) {
    QList<Device> seed{homeDevice("fan.f", "Fan", "Room", DeviceKind::fan, "off", {{"speed", "high"}}),
                       homeDevice("cover.c", "Blinds", "Room", DeviceKind::cover, "closed")};
    double now = 0;
    HomeSimulator home(seed, std::nullopt, [&] { return now; });
    EXPECT_EQ(run(home.execute({"fan.f", CommandAction::turnOn, std::nullopt})).value->attributes.value("speed"),
              JSONValue("high"));
    EXPECT_EQ(run(home.execute({"cover.c", CommandAction::turnOn, std::nullopt})).value->state, "on");
    EXPECT_EQ(run(home.execute({"cover.c", CommandAction::close, std::nullopt})).value->state, "closed");
    EXPECT_EQ(run(home.execute({"cover.c", CommandAction::open, std::nullopt})).value->state, "open");
}

TEST(HomeSimulator, PersistsOnlyWhenACommandsOwnCatchUpMovedASensor) {
    SimulatorRig rig;
    ASSERT_TRUE(rig.exec(HomeSimulator::geyserSwitch, CommandAction::turnOn).value);
    EXPECT_TRUE(rig.persisted.isEmpty()); // no time passed: nothing moved
    rig.now += 10 * minute;
    // The catch-up before the command moves the water heater, but only the one after it hands
    // out a snapshot, and with the clock standing still that one moves nothing.
    ASSERT_TRUE(rig.exec("light.bedroom_lights", CommandAction::turnOn).value);
    EXPECT_TRUE(rig.persisted.isEmpty());
    rig.now += minute;
    run(rig.home.listDevices()); // listing moves the sensor but never persists
    EXPECT_TRUE(rig.persisted.isEmpty());
    rig.tick = minute; // a minute passes between the two catch-ups of the next command
    ASSERT_TRUE(rig.exec("light.bedroom_lights", CommandAction::turnOff).value);
    ASSERT_EQ(rig.persisted.size(), 1);
    EXPECT_EQ(rig.persisted[0].thermals.keys(), QStringList({HomeSimulator::bedroomSensor, HomeSimulator::geyserSensor}));
    EXPECT_EQ(rig.persisted[0].devices.size(), 8);
}

TEST(HomeSimulator, SnapshotsRestore) {
    SimulatorRig rig;
    ASSERT_TRUE(rig.exec(HomeSimulator::geyserSwitch, CommandAction::turnOn).value);
    rig.now += minute;
    const SimulatorSnapshot saved = rig.home.snapshot();
    const auto json = toJSON(saved);
    ASSERT_TRUE(json);
    const auto back = fromJSON<SimulatorSnapshot>(*json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, saved);
    JSONObject noSavedAt = json->members();
    noSavedAt.remove("savedAt");
    EXPECT_FALSE(fromJSON<SimulatorSnapshot>(noSavedAt));

    double now = rig.now;
    HomeSimulator same(std::nullopt, saved, [&] { return now; });
    const QList<Device> restored = *run(same.listDevices()).value;
    ASSERT_EQ(restored.size(), saved.devices.size());
    for (qsizetype i = 0; i < restored.size(); ++i) {
        EXPECT_EQ(restored[i].id, saved.devices[i].id);
        // The heating water caught up on the minute since its last reading; the rest is as saved.
        if (restored[i].id == HomeSimulator::geyserSensor)
            EXPECT_GT(restored[i].state.toDouble(), saved.devices[i].state.toDouble());
        else
            EXPECT_EQ(restored[i], saved.devices[i]);
    }
    // Restored and read at the moment of its readings, nothing moves.
    HomeSimulator still(std::nullopt, same.snapshot(), [&] { return now; });
    EXPECT_EQ(*run(still.listDevices()).value, *run(same.listDevices()).value);
}

TEST(HomeSimulator, CancelRemovesTheListenerLater) {
    SimulatorRig rig;
    QCoreApplication::processEvents();
    rig.events.clear();
    rig.sub.cancel();
    ASSERT_TRUE(rig.exec("light.bedroom_lights", CommandAction::turnOn).value);
    EXPECT_EQ(rig.events.size(), 1); // the removal has not run yet
    QCoreApplication::processEvents();
    ASSERT_TRUE(rig.exec("light.bedroom_lights", CommandAction::turnOff).value);
    EXPECT_EQ(rig.events.size(), 1);
}
