#include "VetraCore/Home/Alexa.h"
#include "HomeFakes.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

HubState hubState(const QString& id, const QString& state, JSONObject attributes = {}) {
    return {id, state, std::move(attributes)};
}

HubRegistryRow row(const QString& id, const QString& platform, const QString& device,
                   std::optional<QString> key = std::nullopt, std::optional<QString> disabled = std::nullopt) {
    HubRegistryRow r;
    r.entityId = id;
    r.platform = platform;
    r.deviceId = device;
    r.translationKey = std::move(key);
    r.disabledBy = std::move(disabled);
    return r;
}

QStringList echoIds(const Alexa::Derived& d) {
    QStringList out;
    for (const EchoDevice& e : d.devices)
        out.append(e.id);
    return out;
}

// An Alexa Devices Echo in the kitchen: player, both voices, a routine and a restart button.
AlexaInput kitchenInput() {
    AlexaInput in;
    in.states = {hubState("media_player.kitchen", "playing",
                          {{"friendly_name", " Kitchen "}, {"volume_level", 0.5}, {"media_title", "Song"},
                           {"media_artist", "Band"}, {"app_name", " "}, {"source", " Radio "}}),
                 hubState("notify.kitchen_speak", "unknown"),
                 hubState("notify.kitchen_announce", "unknown"),
                 hubState("button.kitchen_good_morning", "unknown", {{"friendly_name", "Good morning"}}),
                 hubState("button.kitchen_restart", "unknown")};
    in.registry = {row("media_player.kitchen", "alexa_devices", "dev1"),
                   row("notify.kitchen_speak", "alexa_devices", "dev1", "speak"),
                   row("notify.kitchen_announce", "alexa_devices", "dev1", "announce"),
                   row("button.kitchen_good_morning", "alexa_devices", "dev1"),
                   row("button.kitchen_restart", "alexa_devices", "dev1")};
    in.rooms = {{"media_player.kitchen", "Kitchen"}};
    return in;
}

AlexaView readyView() {
    AlexaView v;
    v.state = AlexaState::ready;
    EchoDevice kitchen;
    kitchen.id = "media_player.kitchen";
    kitchen.name = "Kitchen";
    kitchen.speak = AlexaVoice::entity("notify.kitchen_speak");
    kitchen.announce = AlexaVoice::entity("notify.kitchen_announce");
    EchoDevice den;
    den.id = "media_player.den";
    den.name = "Den";
    den.via = AlexaIntegration::alexaMedia;
    den.speak = AlexaVoice::service("alexa_media", QStringLiteral("media_player.den"));
    EchoDevice mute;
    mute.id = "media_player.mute";
    mute.name = "Attic";
    v.devices = {kitchen, den, mute};
    v.routines = {{"button.morning", "Good morning", AlexaIntegration::alexaDevices, QStringLiteral("button.morning")},
                  {"routine.loose", "Loose", AlexaIntegration::alexaDevices, std::nullopt}};
    return v;
}

QString checkFails(const JSONObject& args) {
    try {
        Alexa::check(args, readyView());
    } catch (const Plain& p) {
        return p.message();
    }
    return QStringLiteral("(passed)");
}

} // namespace

TEST(AlexaModel, ReadsHubStates) {
    const auto state = [](const JSONValue& v) {
        const auto s = HubState::fromJSON(JSONValue::object({{"entity_id", "sensor.x"}, {"state", v}}));
        return s ? s->state : QStringLiteral("(none)");
    };
    EXPECT_EQ(state(21), "21");
    EXPECT_EQ(state(21.5), "21.5");
    EXPECT_EQ(state(true), "true");
    EXPECT_EQ(state(JSONValue()), "null");
    EXPECT_EQ(HubState::fromJSON(JSONValue::object({{"entity_id", "sensor.x"}}))->state, "");
    EXPECT_TRUE(HubState::fromJSON(JSONValue::object({{"entity_id", ""}, {"attributes", JSONValue::array({1})}}))
                    ->attributes.isEmpty());
    EXPECT_FALSE(HubState::fromJSON(JSONValue::object({{"state", "on"}})));
    EXPECT_FALSE(HubState::fromJSON(JSONValue::object({{"entity_id", 3}})));
    EXPECT_FALSE(HubState::fromJSON(JSONValue::array({})));

    const auto enabled = HubRegistryRow::fromJSON(
        JSONValue::object({{"entity_id", "light.x"}, {"disabled_by", nullptr}, {"platform", 3}, {"area_id", "kitchen"}}));
    ASSERT_TRUE(enabled);
    EXPECT_FALSE(enabled->disabledBy);
    EXPECT_FALSE(enabled->platform);
    EXPECT_EQ(enabled->areaId, "kitchen");
    EXPECT_EQ(HubRegistryRow::fromJSON(JSONValue::object({{"entity_id", "x.y"}, {"disabled_by", "user"}}))->disabledBy,
              "user");
    EXPECT_EQ(parseAlexaIntegration("alexa_media"), AlexaIntegration::alexaMedia);
    EXPECT_EQ(parseAlexaIntegration("Alexa_Media"), std::nullopt);
    EchoDevice a, b;
    b.volume = 0.3;
    EXPECT_NE(a, b);
    b.volume.reset();
    EXPECT_EQ(a, b);
}

TEST(AlexaIds, DomainObjectHumanizeName) {
    EXPECT_EQ(Alexa::domain("media_player.kitchen"), "media_player");
    EXPECT_EQ(Alexa::domain("plain"), "plain");
    EXPECT_EQ(Alexa::domain(".rest"), "rest");
    EXPECT_EQ(Alexa::domain(""), "");
    EXPECT_EQ(Alexa::object("a.b.c"), "b.c");
    EXPECT_EQ(Alexa::object("abc"), "abc");
    EXPECT_EQ(Alexa::humanize("media_player.kitchen_echo_dot"), "Kitchen Echo Dot");
    EXPECT_EQ(Alexa::humanize("button.echo__good_morning"), "Echo Good Morning");
    EXPECT_EQ(Alexa::humanize("x.___"), "");
    EXPECT_EQ(Alexa::humanize("x.ßig"), "SSig");
    EXPECT_EQ(Alexa::name(hubState("light.desk_lamp", "on", {{"friendly_name", "  "}})), "Desk Lamp");
    EXPECT_EQ(Alexa::name(hubState("light.desk_lamp", "on", {{"friendly_name", " Lamp "}})), "Lamp");
}

TEST(AlexaDerive, AlexaDevicesEcho) {
    const Alexa::Derived d = Alexa::derive(kitchenInput());
    ASSERT_EQ(d.devices.size(), 1);
    const EchoDevice& e = d.devices[0];
    EXPECT_EQ(e.name, "Kitchen");
    EXPECT_EQ(e.room, "Kitchen");
    EXPECT_EQ(e.via, AlexaIntegration::alexaDevices);
    EXPECT_EQ(e.volume, 0.5);
    EXPECT_EQ(e.speak, AlexaVoice::entity("notify.kitchen_speak"));
    EXPECT_EQ(e.announce, AlexaVoice::entity("notify.kitchen_announce"));
    EXPECT_EQ(e.nowPlaying, (EchoDevice::NowPlaying{"Song", QStringLiteral("Band"), QStringLiteral("Radio")}));
    ASSERT_EQ(d.routines.size(), 1);
    EXPECT_EQ(d.routines[0], (AlexaRoutine{"button.kitchen_good_morning", "Good morning", AlexaIntegration::alexaDevices,
                                           QStringLiteral("button.kitchen_good_morning")}));
    EXPECT_EQ(d.integration, AlexaIntegration::alexaDevices);
}

TEST(AlexaDerive, Cases) {
    struct Case {
        const char* name;
        std::function<void(AlexaInput&)> change;
        QStringList echoes;
        std::optional<AlexaIntegration> integration;
        bool speak = true, announce = true;
    };
    const auto setRow = [](AlexaInput& in, const QString& id, std::function<void(HubRegistryRow&)> fn) {
        for (HubRegistryRow& r : in.registry)
            if (r.entityId == id) fn(r);
    };
    const Case cases[] = {
        {"disabled player", [&](AlexaInput& in) { setRow(in, "media_player.kitchen", [](auto& r) { r.disabledBy = "user"; }); },
         {}, AlexaIntegration::alexaDevices},
        {"disabled notify", [&](AlexaInput& in) { setRow(in, "notify.kitchen_speak", [](auto& r) { r.disabledBy = "user"; }); },
         {"media_player.kitchen"}, AlexaIntegration::alexaDevices, false, true},
        {"registry lists what the states do not", [](AlexaInput& in) { in.states.removeFirst(); }, {},
         AlexaIntegration::alexaDevices},
        {"announce key wins over a speak id",
         [&](AlexaInput& in) {
             setRow(in, "notify.kitchen_announce", [](auto& r) { r.translationKey.reset(); });
             setRow(in, "notify.kitchen_speak", [](auto& r) { r.translationKey = "announce"; });
         },
         {"media_player.kitchen"}, AlexaIntegration::alexaDevices, false, true},
        {"only a speak entity",
         [&](AlexaInput& in) { setRow(in, "notify.kitchen_announce", [](auto& r) { r.disabledBy = "integration"; }); },
         {"media_player.kitchen"}, AlexaIntegration::alexaDevices, true, false},
        {"a cast speaker is no Echo",
         [](AlexaInput& in) {
             in.states.append(hubState("media_player.cast", "idle"));
             in.registry.append(row("media_player.cast", "cast", "dev9"));
             in.services["notify"] = QStringList{"alexa_media"};
         },
         {"media_player.kitchen"}, AlexaIntegration::alexaDevices},
        {"no Echo, a media row", [](AlexaInput& in) {
             in.states.clear();
             in.registry = {row("sensor.x", "alexa_media", "d")};
         }, {}, AlexaIntegration::alexaMedia},
        {"no Echo, rows of both", [](AlexaInput& in) {
             in.states.clear();
             in.registry = {row("sensor.y", "alexa_media", "d"), row("sensor.x", "alexa_devices", "d")};
         }, {}, AlexaIntegration::alexaDevices},
        {"nothing Alexa", [](AlexaInput& in) {
             in.states.clear();
             in.registry = {row("light.x", "hue", "d")};
         }, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        AlexaInput in = kitchenInput();
        c.change(in);
        const Alexa::Derived d = Alexa::derive(in);
        EXPECT_EQ(echoIds(d), c.echoes) << c.name;
        EXPECT_EQ(d.integration, c.integration) << c.name;
        if (!d.devices.isEmpty()) {
            EXPECT_EQ(d.devices[0].speak.has_value(), c.speak) << c.name;
            EXPECT_EQ(d.devices[0].announce.has_value(), c.announce) << c.name;
        }
    }
}

TEST(AlexaDerive, AlexaMediaPlayerWithoutRegistry) {
    AlexaInput in;
    in.states = {hubState("media_player.den", "idle", {{"volume_level", "0.5"}}),
                 hubState("media_player.zed", "paused", {{"friendly_name", "Zed"}, {"media_title", " "}}),
                 hubState("media_player.apple", "idle", {{"friendly_name", "apple"}, {"last_called", false},
                                                        {"volume_level", 0.25}}),
                 hubState("media_player.apple", "playing"),
                 hubState("media_player.tv", "on")};
    in.services["notify"] = QStringList{"alexa_media_den", "alexa_media_zed"};
    Alexa::Derived d = Alexa::derive(in);
    // Per-Echo services qualify den and zed; apple needs the shared service.
    EXPECT_EQ(echoIds(d), QStringList({"media_player.den", "media_player.zed"}));
    EXPECT_EQ(d.devices[0].speak, AlexaVoice::service("alexa_media_den", std::nullopt));
    EXPECT_FALSE(d.devices[0].volume); // a text volume is no volume
    EXPECT_FALSE(d.devices[1].nowPlaying);
    EXPECT_EQ(d.integration, AlexaIntegration::alexaMedia);

    in.services["notify"] = QStringList{"alexa_media_den", "alexa_media"};
    d = Alexa::derive(in);
    // Both exist: the shared service with a target. Sorted by the locale: apple, Den, Zed.
    EXPECT_EQ(echoIds(d), QStringList({"media_player.apple", "media_player.den"}));
    EXPECT_EQ(d.devices[1].speak, AlexaVoice::service("alexa_media", QStringLiteral("media_player.den")));
    EXPECT_EQ(d.devices[0].state, "idle"); // the first state of a repeated id
    EXPECT_EQ(d.devices[0].volume, 0.25);
}

TEST(AlexaDerive, AvailabilityAndMute) {
    AlexaInput in = kitchenInput();
    in.states[0].attributes.insert("available", false);
    in.states[0].attributes.insert("is_volume_muted", true);
    EXPECT_FALSE(Alexa::derive(in).devices[0].available);
    EXPECT_TRUE(Alexa::derive(in).devices[0].muted);
    in.states[0].attributes.insert("available", "no");
    EXPECT_TRUE(Alexa::derive(in).devices[0].available);
    in.states[0].state = "unavailable";
    EXPECT_FALSE(Alexa::derive(in).devices[0].available);
    in.states[0].state = "idle";
    EXPECT_FALSE(Alexa::derive(in).devices[0].nowPlaying);
}

TEST(AlexaCheck, Refusals) {
    const std::pair<JSONObject, QString> cases[] = {
        {{}, "Pindle does not know that Alexa action."},
        {{{"kind", 3}}, "Pindle does not know that Alexa action."},
        {{{"kind", "Speak"}}, "Pindle does not know that Alexa action."},
        {{{"kind", "speak"}, {"message", "   "}, {"deviceId", "nope"}}, "Type what Alexa should say."},
        {{{"kind", "speak"}, {"message", "hi"}, {"deviceId", "nope"}}, "That Echo is not on this Home Assistant any more."},
        {{{"kind", "speak"}, {"message", "hi"}, {"deviceId", "media_player.mute"}}, "Attic cannot speak through Home Assistant."},
        {{{"kind", "announce"}, {"message", "hi"}, {"deviceId", "media_player.den"}}, "Den cannot announce through Home Assistant."},
        {{{"kind", "volume"}, {"level", JSONValue::array({})}, {"deviceId", "media_player.den"}}, "Volume needs a number."},
        {{{"kind", "volume"}, {"deviceId", "media_player.den"}}, "Volume needs a number."},
        {{{"kind", "volume"}, {"level", 0.5}, {"deviceId", "x"}}, "That Echo is not on this Home Assistant any more."},
        {{{"kind", "routine"}, {"routineId", "button.gone"}}, "That routine is not on this Home Assistant any more."},
        {{{"kind", "routine_named"}, {"name", " "}, {"deviceId", "media_player.den"}}, "Type the routine name, as it is in the Alexa app."},
        {{{"kind", "routine_named"}, {"name", "Bed"}, {"deviceId", "media_player.kitchen"}}, "Run this routine from its own button."},
    };
    for (const auto& [args, sentence] : cases)
        EXPECT_EQ(checkFails(args), sentence) << sentence.toStdString();
}

TEST(AlexaCheck, Actions) {
    const AlexaView v = readyView();
    const AlexaAction said = Alexa::check({{"kind", "speak"}, {"message", "  " + QString(301, 'a') + "\n"},
                                           {"deviceId", "media_player.kitchen"}}, v);
    EXPECT_EQ(said.text, QString(300, 'a'));
    const QString flags = QString::fromUtf8("🇮🇳");
    EXPECT_EQ(Alexa::check({{"kind", "announce"}, {"message", flags.repeated(301)}, {"deviceId", "media_player.kitchen"}}, v)
                  .text,
              flags.repeated(300)); // cut by characters, never inside one
    const auto level = [&](const JSONValue& l) {
        return Alexa::check({{"kind", "volume"}, {"level", l}, {"deviceId", "media_player.den"}}, v).level;
    };
    EXPECT_DOUBLE_EQ(level(0.456), 0.46);
    EXPECT_DOUBLE_EQ(level(0.454), 0.45);
    EXPECT_DOUBLE_EQ(level(1.7), 1);
    EXPECT_DOUBLE_EQ(level(-0.2), 0);
    EXPECT_DOUBLE_EQ(level(" 0.3 "), 0.3);
    EXPECT_DOUBLE_EQ(level(true), 1);
    const AlexaAction named =
        Alexa::check({{"kind", "routine_named"}, {"name", QString(200, 'r')}, {"deviceId", "media_player.den"}}, v);
    EXPECT_EQ(named.text.size(), 120);
    EXPECT_EQ(Alexa::check({{"kind", "routine"}, {"routineId", "button.morning"}}, v).routineId, "button.morning");
}

TEST(AlexaCalls, ServiceCallsAndDescriptions) {
    const AlexaView v = readyView();
    AlexaAction speak{AlexaAction::Kind::speak, "media_player.kitchen", "Dinner", 0, {}};
    EXPECT_EQ(Alexa::serviceCall(speak, v),
              (ServiceCall{"notify", "send_message", {{"entity_id", "notify.kitchen_speak"}, {"message", "Dinner"}}}));
    EXPECT_EQ(Alexa::describe(speak, v), "Alexa says on Kitchen: \"Dinner\"");
    AlexaAction announce{AlexaAction::Kind::announce, "media_player.kitchen", "Dinner", 0, {}};
    EXPECT_EQ(Alexa::describe(announce, v), "Announce on Kitchen: \"Dinner\"");
    AlexaAction volume{AlexaAction::Kind::volume, "media_player.den", {}, 0.25, {}};
    EXPECT_EQ(Alexa::serviceCall(volume, v),
              (ServiceCall{"media_player", "volume_set", {{"entity_id", "media_player.den"}, {"volume_level", 0.25}}}));
    EXPECT_EQ(Alexa::describe(volume, v), "Set Den volume to 25%");
    volume.deviceId = "media_player.gone";
    EXPECT_EQ(Alexa::describe(volume, v), "Set the Echo volume to 25%");
    AlexaAction routine{AlexaAction::Kind::routine, {}, {}, 0, "button.morning"};
    EXPECT_EQ(Alexa::serviceCall(routine, v), (ServiceCall{"button", "press", {{"entity_id", "button.morning"}}}));
    EXPECT_EQ(Alexa::describe(routine, v), "Run Alexa routine: Good morning");
    routine.routineId = "routine.loose";
    EXPECT_THROW(Alexa::serviceCall(routine, v), Plain);
    routine.routineId = "routine.unknown";
    EXPECT_EQ(Alexa::describe(routine, v), "Run Alexa routine: routine.unknown");
    AlexaAction named{AlexaAction::Kind::routineNamed, "media_player.den", "Bedtime", 0, {}};
    EXPECT_EQ(Alexa::serviceCall(named, v),
              (ServiceCall{"media_player", "play_media",
                           {{"entity_id", "media_player.den"}, {"media_content_id", "Bedtime"}, {"media_content_type", "routine"}}}));
    EXPECT_EQ(Alexa::describe(named, v), "Run Alexa routine \"Bedtime\" on Den");
    AlexaAction mute{AlexaAction::Kind::speak, "media_player.mute", "x", 0, {}};
    try {
        Alexa::serviceCall(mute, v);
        ADD_FAILURE() << "an Echo without a voice was given a call";
    } catch (const Plain& p) {
        EXPECT_EQ(p.message(), "That Echo cannot do that through Home Assistant.");
    }
}

TEST(AlexaCalls, VoiceCalls) {
    const ServiceCall shared = Alexa::voiceCall(AlexaVoice::service("alexa_media", QStringLiteral("media_player.kitchen")), "Hi", true);
    EXPECT_EQ(shared, (ServiceCall{"notify", "alexa_media",
                                   {{"message", "Hi"},
                                    {"data", JSONValue::object({{"type", "tts"}})},
                                    {"target", JSONValue::array({"media_player.kitchen"})}}}));
    const ServiceCall own = Alexa::voiceCall(AlexaVoice::service("alexa_media_kitchen", std::nullopt), "Hi", false);
    EXPECT_FALSE(own.data.contains("target"));
    EXPECT_EQ(own.data.value("data"), JSONValue::object({{"type", "announce"}}));
    EXPECT_EQ(Alexa::voiceCall(AlexaVoice::entity("notify.k"), "Hi", false).service, "send_message");
}

TEST(AlexaCalls, Messages) {
    EXPECT_EQ(Alexa::message(AlexaState::ready, 1, AlexaIntegration::alexaDevices, std::nullopt),
              "1 Echo device through Alexa Devices in Home Assistant.");
    EXPECT_EQ(Alexa::message(AlexaState::ready, 3, AlexaIntegration::alexaMedia, std::nullopt),
              "3 Echo devices through Alexa Media Player in Home Assistant.");
    EXPECT_EQ(Alexa::message(AlexaState::hubOffline, 0, std::nullopt, std::nullopt), "Home Assistant did not answer.");
    EXPECT_EQ(Alexa::message(AlexaState::hubOffline, 0, std::nullopt, QStringLiteral("timed out")),
              "Home Assistant did not answer: timed out");
    EXPECT_EQ(Alexa::message(AlexaState::notFound, 0, std::nullopt, std::nullopt),
              "Home Assistant is connected, but it has no Alexa integration yet.");
    EXPECT_EQ(Alexa::message(AlexaState::notFound, 0, AlexaIntegration::alexaMedia, std::nullopt),
              "Home Assistant has the Alexa integration but no Echo devices in it yet.");
    EXPECT_EQ(Alexa::message(AlexaState::noHub, 0, std::nullopt, std::nullopt), Alexa::noHubSentence);
}
