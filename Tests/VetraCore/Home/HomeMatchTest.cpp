#include "VetraCore/Home/HomeMatch.h"
#include "VetraCore/Home/HomeSimulator.h"
#include "HomeFakes.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

TEST(HomeMatch, Normalize) {
    const std::pair<QString, QString> cases[] = {
        {"Kid's Room-Lamp", "kid s room lamp"},
        {"wake_up", "wake up"},
        {"  ..!  ", ""},
        {"Café  Lights", "caf lights"},
        {"Кухня", ""},
        {"TV2", "tv2"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HomeMatch::normalize(in), out) << in.toStdString();
    EXPECT_EQ(HomeMatch::tokenize("  Bedroom  AC "), QStringList({"bedroom", "ac"}));
}

TEST(HomeMatch, CategoriesAreWholeWords) {
    const std::pair<QString, QSet<QString>> cases[] = {
        {"water heater", {"geyser"}},
        {"waterheater", {}},
        {"desk lamps", {"light"}},
        {"lampshade", {}},
        {"living room tv", {"tv"}},
        {"bedroom ac climate", {"ac"}},
        {"ceiling fan light", {"fan", "light"}},
    };
    for (const auto& [text, cats] : cases)
        EXPECT_EQ(HomeMatch::categories(text), cats) << text.toStdString();
}

TEST(HomeMatch, FindsTheBestDevice) {
    using K = DeviceKind;
    const Device thermostat = homeDevice("climate.t", "Thermostat", "Hall", K::climate);
    const Device bedroomAc = homeDevice("climate.b", "Bedroom AC", "Bedroom", K::climate);
    const Device otherAc = homeDevice("climate.o", "Office AC", "Office", K::climate);
    const Device desk = homeDevice("light.desk", "Desk", "Study", K::light);
    const Device bedSwitch = homeDevice("switch.x", "Plug", "Bedroom", K::switch_);
    const Device plug = homeDevice("switch.p", "Plug", "Garage", K::switch_);
    struct Case {
        const char* name;
        QString query;
        QList<Device> devices;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"empty query", "", {desk}, std::nullopt},
        {"punctuation only", "?!", {desk}, std::nullopt},
        {"token and category beat category", "ac", {thermostat, bedroomAc}, "climate.b"},
        {"tie keeps the first", "ac", {bedroomAc, otherAc}, "climate.b"},
        {"two letters get no substring point", "tv", {homeDevice("switch.t", "Tvbox", "Garage", K::switch_)},
         std::nullopt},
        {"three letters do", "tvb", {homeDevice("switch.t", "Tvbox", "Garage", K::switch_)}, "switch.t"},
        {"telly is a tv", "tv", {homeDevice("media_player.a", "Hall Telly", "Hall", K::media)}, "media_player.a"},
        {"substring point only", "bed", {bedSwitch}, "switch.x"},
        {"lamp finds a light through the kind", "the lamp", {desk}, "light.desk"},
        {"nothing scores", "kettle", {plug}, std::nullopt},
        {"no letters of ours", "Кухня", {desk}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = HomeMatch::device(c.query, c.devices);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.id) << c.name;
    }
}

TEST(HomeMatch, BuiltInScenes) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"good", "wake_up"},      {"leave home now", "leaving"}, {"goodnight", "good_night"},
        {"wake_up", "wake_up"},   {"Movie time!", "movie"},      {"", std::nullopt},
        {"...", std::nullopt},    {"dinner", std::nullopt},
    };
    for (const auto& [text, id] : cases) {
        const auto s = HomeMatch::scene(text);
        EXPECT_EQ(s ? std::optional<QString>(s->id) : std::nullopt, id) << text.toStdString();
    }
    QStringList names;
    QList<qsizetype> steps;
    for (const auto& t : HomeMatch::scenes()) {
        names.append(t.name);
        steps.append(t.steps.size());
    }
    EXPECT_EQ(names, QStringList({"Wake Up", "Leaving", "Movie", "Good Night"}));
    EXPECT_EQ(steps, QList<qsizetype>({4, 6, 3, 4}));
}

TEST(HomeMatch, HubScenes) {
    const QList<SceneSummary> hub{{"scene.evening", "Evening", SceneSummary::Kind::scene},
                                  {"scene.movie_night", "Cinema", SceneSummary::Kind::scene}};
    EXPECT_EQ(HomeMatch::hubScene("movie night", hub)->id, "scene.movie_night");
    EXPECT_EQ(HomeMatch::hubScene("evening", hub)->id, "scene.evening");
    EXPECT_FALSE(HomeMatch::hubScene("", hub));
    EXPECT_FALSE(HomeMatch::hubScene("breakfast", hub));
}

TEST(HomeMatch, Describe) {
    const Device lamp = homeDevice("light.lamp", "Lamp", "Study", DeviceKind::light);
    const auto with = [](CommandAction a, std::optional<JSONObject> p = std::nullopt) {
        return Command{"light.lamp", a, std::move(p)};
    };
    const std::pair<Command, QString> cases[] = {
        {with(CommandAction::turnOn), "Turn on Lamp"},
        {with(CommandAction::turnOff), "Turn off Lamp"},
        {with(CommandAction::setTemperature, JSONObject{{"temperature", 24}}), "Set Lamp to 24°C"},
        {with(CommandAction::setBrightness, JSONObject{{"brightness", 40.5}}), "Set Lamp to 40.5% brightness"},
        {with(CommandAction::setBrightness), "Set Lamp to undefined% brightness"},
        {with(CommandAction::setBrightness, JSONObject{}), "Set Lamp to undefined% brightness"},
        {with(CommandAction::setSpeed, JSONObject{{"speed", "low"}}), "Set Lamp to low speed"},
        {with(CommandAction::open), "Open Lamp"},
        {with(CommandAction::close), "Close Lamp"},
    };
    for (const auto& [command, sentence] : cases)
        EXPECT_EQ(HomeMatch::describe(lamp, command), sentence);
}

TEST(HomeMatch, FormatState) {
    using K = DeviceKind;
    const auto d = [](K kind, const QString& state, JSONObject attributes = {}) {
        return homeDevice("x.y", "X", "Room", kind, state, std::move(attributes));
    };
    const std::pair<Device, QString> cases[] = {
        {d(K::light, "on", {{"brightness", 80}}), "on at 80%"},
        {d(K::light, "on"), "on at ?%"},
        {d(K::light, "off", {{"brightness", 80}}), "off"},
        {d(K::light, "unavailable"), "off"},
        {d(K::climate, "on", {{"target_temperature", 24}}), "on, set to 24°C"},
        {d(K::climate, "cool", {{"target_temperature", 24}}), "off"},
        {d(K::climate, "on"), "on, set to undefined°C"},
        {d(K::fan, "on", {{"speed", "medium"}}), "on, medium speed"},
        {d(K::fan, "on"), "on, undefined speed"},
        {d(K::fan, "On", {{"speed", "high"}}), "off"},
        {d(K::sensor, "29.5", {{"unit_of_measurement", "°C"}}), "29.5°C"},
        {d(K::sensor, "29.5"), "29.5"},
        {d(K::cover, "closed"), "closed"},
        {d(K::switch_, "unavailable"), "unavailable"},
        {d(K::media, "playing"), "playing"},
    };
    for (const auto& [device, sentence] : cases)
        EXPECT_EQ(HomeMatch::formatState(device), sentence) << sentence.toStdString();
}

TEST(HomeMatch, ScenesResolveAgainstTheSampleHome) {
    // Every step of every built-in scene finds a device of the sample home.
    const QList<Device> home = HomeSimulator::seedIndianHome();
    for (const auto& t : HomeMatch::scenes())
        for (const auto& step : t.steps)
            EXPECT_TRUE(HomeMatch::device(step.query, home)) << t.name.toStdString() << ": " << step.query.toStdString();
    EXPECT_EQ(HomeMatch::device("geyser", home)->id, "switch.bathroom_geyser");
    EXPECT_EQ(HomeMatch::device("living room lights", home)->id, "light.living_room_lights");
}
