#include "VetraCore/Home/HomeCardRules.h"
#include "HomeFakes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vetra;
using namespace vetra::test;

namespace {
using K = DeviceKind;
const QString sep = QStringLiteral(" \u00B7 ");

} // namespace

TEST(HomeCardRules, IsOn) {
    const std::pair<QString, bool> cases[] = {{"on", true},     {"open", true},     {"playing", true},
                                              {"heat", true},   {"cool", true},     {"off", false},
                                              {"ON", false},    {"heat_cool", false}, {"unavailable", false}};
    for (const auto& [state, on] : cases)
        EXPECT_EQ(HomeCardRules::isOn(homeDevice("climate.x", "X", "R", K::climate, state)), on) << state.toStdString();
    EXPECT_EQ(HomeCardRules::toggles().size(), 6);
    EXPECT_FALSE(HomeCardRules::toggles().contains(K::sensor));
}

TEST(HomeCardRules, StateWord) {
    struct Case {
        K kind;
        bool on;
        JSONObject attributes;
        QString word;
    };
    const Case cases[] = {
        {K::light, true, {{"brightness", 204}}, "204%"},
        {K::light, true, {{"brightness", "204"}}, "On"},
        {K::light, true, {{"brightness", nullptr}}, "On"},
        {K::light, false, {{"brightness", 204}}, "Off"},
        {K::cover, false, {}, "Closed"},
        {K::cover, true, {{"current_position", 40}}, "Open"},
        {K::climate, true, {{"target_temperature", 21}}, "21°C"},
        {K::climate, true, {{"target_temperature", 21.5}}, "21.5°C"},
        {K::climate, true, {{"target_temperature", "21"}}, "21°C"},
        {K::climate, true, {{"target_temperature", nullptr}}, "On"},
        {K::fan, true, {{"speed", "medium"}}, "medium"},
        {K::fan, true, {{"speed", 2}}, "On"},
        {K::fan, true, {}, "On"},
        {K::switch_, true, {}, "On"},
        {K::media, false, {}, "Off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HomeCardRules::stateWord(homeDevice("x.y", "X", "R", c.kind, "on", c.attributes), c.on), c.word)
            << c.word.toStdString();
}

TEST(HomeCardRules, Sub) {
    EXPECT_EQ(HomeCardRules::sub(homeDevice("sensor.t", "T", "", K::sensor), true, true), "Waiting for approval");
    EXPECT_EQ(HomeCardRules::sub(homeDevice("switch.d", "Desk lamp", "Study", K::switch_), false, false),
              "Study" + sep + "Off");
    EXPECT_EQ(HomeCardRules::sub(homeDevice("switch.d", "Desk lamp", "", K::switch_), false, false), "Off");
    EXPECT_EQ(HomeCardRules::sub(homeDevice("switch.s", "Study lamp", "study", K::switch_), false, false), "Off");
    EXPECT_EQ(HomeCardRules::sub(homeDevice("climate.b", "Bedroom AC", "Bedroom", K::climate, "cool",
                                            {{"target_temperature", 24}}),
                                 true, false),
              "24°C");
}

TEST(HomeCardRules, Ordered) {
    const QList<Device> devices{
        homeDevice("light.b", "Beta", "Zen", K::light),
        homeDevice("sensor.t", "Temp", "Attic", K::sensor),
        homeDevice("media_player.echo", "Echo", "Attic", K::media),
        homeDevice("switch.a", "Alpha", "Zen", K::switch_),
        homeDevice("fan.c", "Ceiling", "attic", K::fan),
        homeDevice("light.d", "Desk", "Attic", K::light),
    };
    const QSet<QString> echo{"media_player.echo"};
    // No taps: rooms by name (locale order, "attic" before "Attic"), then device names.
    EXPECT_EQ(idsOf(HomeCardRules::ordered(devices, echo, {})), QStringList({"fan.c", "light.d", "switch.a", "light.b"}));
    // One tap in Zen: all of Zen first, the tapped device at its head.
    EXPECT_EQ(idsOf(HomeCardRules::ordered(devices, echo, {{"light.b", 1}})),
              QStringList({"light.b", "switch.a", "fan.c", "light.d"}));
    // Without the Echo filter it gets its cell; sensors never do.
    EXPECT_TRUE(idsOf(HomeCardRules::ordered(devices, {}, {})).contains("media_player.echo"));
    EXPECT_FALSE(idsOf(HomeCardRules::ordered(devices, {}, {})).contains("sensor.t"));
    // Equal on every key: input order stays.
    const QList<Device> twins{homeDevice("light.1", "Same", "Room", K::light), homeDevice("light.2", "Same", "Room", K::light)};
    EXPECT_EQ(idsOf(HomeCardRules::ordered(twins, {}, {})), QStringList({"light.1", "light.2"}));
}

TEST(HomeCardRules, Meta) {
    const Device temp = homeDevice("sensor.t", "Living temperature", "L", K::sensor, "24.5", {{"unit_of_measurement", "°C"}});
    const Device hum = homeDevice("sensor.h", "Humidity", "L", K::sensor, "61", {{"unit_of_measurement", "%"}});
    const Device fahrenheit = homeDevice("sensor.f", "Porch", "P", K::sensor, "75", {{"unit_of_measurement", "°F"}});
    const Device pressure = homeDevice("sensor.p", "Pressure", "P", K::sensor, "1013", {{"unit_of_measurement", "hPa"}});
    const Device percentNumber = homeDevice("sensor.n", "Battery", "P", K::sensor, "80", {{"unit_of_measurement", 100}});
    const Device both = homeDevice("sensor.b", "Tempest humidity", "P", K::sensor, "40", {{"unit_of_measurement", "%"}});
    const Device lightTemp = homeDevice("light.t", "Temp light", "P", K::light, "on");
    const HomeBackend ha = HomeBackend::homeAssistant;
    EXPECT_EQ(HomeCardRules::meta({temp, hum}, HomeBackend::simulator), "demo home");
    EXPECT_EQ(HomeCardRules::meta({temp, hum}, HomeBackend::notConnected), "not connected");
    EXPECT_EQ(HomeCardRules::meta({}, ha), "Home Assistant");
    EXPECT_EQ(HomeCardRules::meta({pressure, percentNumber, lightTemp}, ha), "Home Assistant");
    EXPECT_EQ(HomeCardRules::meta({hum, temp}, ha), "24.5°C" + sep + "61%");
    EXPECT_EQ(HomeCardRules::meta({hum}, ha), "61%");
    EXPECT_EQ(HomeCardRules::meta({fahrenheit}, ha), "75°F");
    EXPECT_EQ(HomeCardRules::meta({both}, ha), "40%" + sep + "40%");
}

TEST(HomeCardRules, Nudged) {
    const std::tuple<double, double, double> cases[] = {
        {0.5, 0.1, 0.6}, {0.46, 0.1, 0.6}, {0.97, 0.1, 1.0}, {0.04, -0.1, 0}, {1.0, 0.1, 1.0}, {0.43, -0.1, 0.3},
    };
    for (const auto& [level, step, result] : cases)
        EXPECT_DOUBLE_EQ(HomeCardRules::nudged(level, step), result) << level << " by " << step;
    EXPECT_EQ(HomeCardRules::nudged(NAN, 0.1), 0);
    for (int i = -20; i <= 20; ++i) {
        const double n = HomeCardRules::nudged(i * 0.073, i < 0 ? -0.1 : 0.1);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 1);
        EXPECT_DOUBLE_EQ(std::round(n * 10) / 10, n);
    }
}
