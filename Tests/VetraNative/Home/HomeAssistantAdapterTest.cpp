#include "HomeRig.h"
#include "Support/SelfSigned.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Home/HubAddress.h"
#include "VetraNative/Connections/ConnectionsHub.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

void homeOf(FakeHub& hub) {
    hub.states = {FakeHub::state("light.desk", "off", {{"friendly_name", "Desk Lamp"}}),
                  FakeHub::state("sensor.temp", "24.5", {{"friendly_name", "Living temperature"}, {"unit_of_measurement", "°C"}}),
                  FakeHub::state("scene.evening", "scening", {{"friendly_name", "Evening"}}),
                  FakeHub::state("script.bedtime", "off"),
                  FakeHub::state("automation.x", "on")};
}


} // namespace

TEST(HomeAssistantAdapter, SignsInCachesTheStatesAndNumbersItsCommands) {
    HubRig rig;
    homeOf(rig.hub);
    rig.make();
    EXPECT_EQ(rig.hub.connections, 0); // nothing connects before the first read or subscription
    rig.listen();
    ASSERT_TRUE(rig.waitConnected());
    const QStringList types = rig.hub.types();
    ASSERT_GE(types.size(), 6);
    EXPECT_EQ(types.mid(0, 3), QStringList({"auth", "get_states", "subscribe_events"}));
    EXPECT_EQ(rig.hub.received[0].value("access_token"), JSONValue(rig.hub.token));
    EXPECT_FALSE(rig.hub.received[0].contains("id"));
    EXPECT_EQ(rig.hub.ids(), QList<qint64>({1, 2, 3, 4, 5}));
    const QList<Device> devices = *run(rig.adapter->listDevices()).value;
    EXPECT_EQ(idsOf(devices), QStringList({"light.desk", "sensor.temp"}));
    EXPECT_EQ(devices[0].name, "Desk Lamp");
    EXPECT_EQ(devices[0].room, "Desk"); // no registry area: the first word of the name
    EXPECT_EQ(devices[1].kind, DeviceKind::sensor);
    const auto scenes = *run(rig.adapter->listScenes()).value;
    ASSERT_EQ(scenes->size(), 2);
    EXPECT_EQ((*scenes)[1], (SceneSummary{"script.bedtime", "Bedtime", SceneSummary::Kind::script}));
    EXPECT_TRUE(rig.hub.rest.seen.isEmpty()); // all read from the cache
    EXPECT_FALSE(*run(rig.adapter->getState("scene.evening")).value);
}

TEST(HomeAssistantAdapter, ARejectedTokenIsNotTriedAgainUntilAsked) {
    HubRig rig;
    rig.hub.token = "the-right-one";
    auto t = std::make_unique<RecordingTimers>();
    rig.timers = t.get();
    rig.adapter = std::make_shared<HomeAssistantAdapter>(rig.hub.base(), "a-wrong-one", rig.http,
                                                         HomeAssistantAdapter::SocketFactory{}, HomeAssistantOptions{},
                                                         HubSecurity{}, std::move(t));
    rig.listen();
    ASSERT_TRUE(rig.waitDisconnected());
    EXPECT_EQ(rig.lastReason(), HomeAssistantAdapter::rejectedToken);
    EXPECT_EQ(rig.adapter->lastError(), HomeAssistantAdapter::rejectedToken);
    rig.timers->advance(120);
    turnTheLoop();
    EXPECT_EQ(rig.hub.connections, 1);
    rig.adapter->reconnectNow();
    ASSERT_TRUE(waitFor([&] { return rig.hub.connections == 2; }));
}

TEST(HomeAssistantAdapter, StateChangedEvents) {
    HubRig rig;
    homeOf(rig.hub);
    rig.make();
    rig.listen();
    ASSERT_TRUE(rig.waitConnected());
    rig.hub.event("light.desk", FakeHub::state("light.desk", "on", {{"friendly_name", "Desk Lamp"}, {"brightness", 40}}));
    ASSERT_TRUE(waitFor([&] { return rig.count(DeviceEvent::Kind::stateChanged) == 1; }));
    const DeviceEvent e = rig.events.last();
    EXPECT_EQ(e.device->state, "on");
    EXPECT_EQ(e.device->attributes.value("brightness"), JSONValue(40));
    // A scene updates the cache without a device event; a removed entity leaves the cache.
    rig.hub.event("scene.evening", FakeHub::state("scene.evening", "2024", {{"friendly_name", "Dusk"}}));
    rig.hub.event("light.desk", std::nullopt);
    rig.hub.event("light.new", FakeHub::state("light.new", "on"));
    ASSERT_TRUE(waitFor([&] { return rig.count(DeviceEvent::Kind::stateChanged) == 2; }));
    turnTheLoop();
    EXPECT_EQ(rig.count(DeviceEvent::Kind::stateChanged), 2);
    EXPECT_EQ(idsOf(*run(rig.adapter->listDevices()).value), QStringList({"sensor.temp", "light.new"}));
    EXPECT_EQ((*run(rig.adapter->listScenes()).value)->first().name, "Dusk");
    // It comes back at the end of the order.
    rig.hub.event("light.desk", FakeHub::state("light.desk", "off"));
    ASSERT_TRUE(waitFor([&] { return rig.count(DeviceEvent::Kind::stateChanged) == 3; }));
    EXPECT_EQ(idsOf(*run(rig.adapter->listDevices()).value), QStringList({"sensor.temp", "light.new", "light.desk"}));
}

TEST(HomeAssistantAdapter, RegistriesGiveRooms) {
    HubRig rig;
    homeOf(rig.hub);
    rig.hub.states.append(FakeHub::state("light.lamp", "on", {{"friendly_name", " Lamp"}}));
    rig.hub.states.append(FakeHub::state("switch.kettle", "on"));
    rig.hub.entities = {JSONValue::object({{"entity_id", "light.desk"}, {"area_id", nullptr}, {"device_id", "dev1"}}),
                        JSONValue::object({{"entity_id", "light.lamp"}, {"area_id", "ghost"}, {"device_id", "dev1"}}),
                        JSONValue::object({{"entity_id", "switch.kettle"}, {"device_id", "dev2"}}),
                        JSONValue::object({{"entity_id", 7}})};
    rig.hub.devices = {JSONValue::object({{"id", "dev1"}, {"area_id", "kitchen"}}),
                       JSONValue::object({{"id", "dev2"}, {"area_id", nullptr}})};
    rig.hub.areas = {JSONValue::object({{"area_id", "kitchen"}, {"name", "Kitchen"}})};
    rig.make();
    rig.listen();
    ASSERT_TRUE(rig.waitConnected());
    QMap<QString, QString> rooms;
    const QList<Device> listed = *run(rig.adapter->listDevices()).value;
    for (const Device& d : listed)
        rooms.insert(d.id, d.room);
    EXPECT_EQ(rooms.value("light.desk"), "Kitchen"); // through its device
    EXPECT_EQ(rooms.value("light.lamp"), "Home");    // its own area is unknown; the name starts with a space
    EXPECT_EQ(rooms.value("switch.kettle"), "Kettle"); // no name: the humanized id, then its first word
    const AlexaInput input = *run(rig.adapter->alexaSource()).value;
    EXPECT_EQ(input.registry.size(), 3);
    EXPECT_EQ(input.rooms.value("light.desk"), "Kitchen");
}

TEST(HomeAssistantAdapter, ARegistryTimeOutChangesNoRoom) {
    HubRig rig;
    homeOf(rig.hub);
    rig.hub.entities = {JSONValue::object({{"entity_id", "light.desk"}, {"area_id", "kitchen"}})};
    rig.hub.areas = {JSONValue::object({{"area_id", "kitchen"}, {"name", "Kitchen"}})};
    rig.hub.silent = {"config/area_registry/list"};
    rig.make();
    rig.listen();
    ASSERT_TRUE(waitFor([&] { return rig.hub.types().contains("config/area_registry/list"); }));
    turnTheLoop();
    EXPECT_EQ(rig.count(DeviceEvent::Kind::connected), 0); // still waiting for the areas
    rig.timers->advance(3);
    ASSERT_TRUE(rig.waitConnected());
    EXPECT_EQ((*run(rig.adapter->listDevices()).value)[0].room, "Desk");
}

// A read waiting for the hub's first states ends when the adapter is closed, with the closing
// as its reason: it holds the adapter, so waiting for its time-out would keep both alive.
TEST(HomeAssistantAdapter, ClosingEndsAReadWaitingForTheFirstStates) {
    HubRig rig;
    homeOf(rig.hub);
    rig.hub.silent = {"get_states"};
    rig.make();
    Started<QList<Device>> read = start(rig.adapter->listDevices());
    ASSERT_TRUE(waitFor([&] { return rig.hub.types().contains("get_states"); }));
    turnTheLoop();
    ASSERT_FALSE(read.done());
    rig.adapter->close();
    ASSERT_TRUE(read.wait(2000));
    EXPECT_EQ(plainOf(read.ran().error), "Home Assistant websocket closed");
    // A closed adapter answers a new read the same way, at once.
    EXPECT_EQ(plainOf(run(rig.adapter->listDevices()).error), "Home Assistant websocket closed");
}

TEST(HomeAssistantAdapter, CommandsTimeOutAndResultsAreMatchedById) {
    HubRig rig;
    homeOf(rig.hub);
    rig.make();
    rig.listen();
    ASSERT_TRUE(rig.waitConnected());
    rig.hub.silent = {"call_service"};
    const Command on{"light.desk", CommandAction::turnOn, std::nullopt};
    Started<Device> first = start(rig.adapter->execute(on));
    ASSERT_TRUE(waitFor([&] { return rig.hub.types().count("call_service") == 1; }));
    rig.timers->advance(3);
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(plainOf(first.ran().error), "Home Assistant command \"call_service\" timed out");
    // A late answer for that id is ignored.
    rig.hub.send(JSONValue::object({{"type", "result"}, {"id", rig.hub.ids().last()}, {"success", true}}));
    // A hub refusal carries its message.
    const auto refused = run(rig.adapter->sendCommand(JSONObject{{"type", "no_such_thing"}}));
    EXPECT_EQ(plainOf(refused.error), "Unknown command.");
    // The socket is not dropped by any of it.
    EXPECT_EQ(rig.hub.connections, 1);
}

TEST(HomeAssistantAdapter, ExecuteSendsTheServiceCallThenReadsTheDevice) {
    HubRig rig;
    homeOf(rig.hub);
    rig.hub.states.append(FakeHub::state("light.odd id", "off"));
    rig.make();
    rig.listen();
    ASSERT_TRUE(rig.waitConnected());
    const Command dim{"light.desk", CommandAction::setBrightness, JSONObject{{"brightness", 40}}};
    const auto done = run(rig.adapter->execute(dim));
    ASSERT_TRUE(done.value) << plainOf(done.error).toStdString();
    ASSERT_EQ(rig.hub.calls.size(), 1);
    EXPECT_EQ(rig.hub.calls[0].value("domain"), JSONValue("light"));
    EXPECT_EQ(rig.hub.calls[0].value("service"), JSONValue("turn_on"));
    EXPECT_EQ(rig.hub.calls[0].value("service_data"), JSONValue::object({{"entity_id", "light.desk"}, {"brightness_pct", 40}}));
    EXPECT_EQ(rig.hub.rest.paths().last(), "GET /api/states/light.desk");
    run(rig.adapter->execute({"light.odd id", CommandAction::turnOff, std::nullopt}));
    EXPECT_EQ(rig.hub.rest.paths().last(), "GET /api/states/light.odd%20id");
    EXPECT_EQ(plainOf(run(rig.adapter->execute({"scene.evening", CommandAction::turnOn, std::nullopt})).error),
              "Unknown device: scene.evening");
    EXPECT_EQ(rig.hub.calls.size(), 2); // nothing was sent for the scene
}

TEST(HomeAssistantAdapter, WithoutTheSocketReadsAndWritesGoOverREST) {
    HubRig rig;
    homeOf(rig.hub);
    const QUrl dead = deadSocket();
    rig.make({}, {}, [dead](const QUrl&) { return WebSocketHASocket::make(dead, std::nullopt); });
    rig.listen();
    Started<QList<Device>> listing = start(rig.adapter->listDevices());
    ASSERT_TRUE(rig.waitDisconnected());
    turnTheLoop();
    EXPECT_FALSE(listing.done()); // it waits for the first state list
    rig.timers->advance(4);
    ASSERT_TRUE(listing.wait());
    EXPECT_EQ(idsOf(*listing.ran().value), QStringList({"light.desk", "sensor.temp"}));
    EXPECT_EQ(rig.hub.rest.paths(), QList<QByteArray>({"GET /api/states"}));
    // Each read waits for a state list that never comes, then reads over REST.
    Started<Device> done = start(rig.adapter->execute({"light.desk", CommandAction::turnOn, std::nullopt}));
    ASSERT_TRUE(waitFor([&] {
        rig.timers->advance(1);
        return done.done();
    }));
    ASSERT_TRUE(done.ran().value) << plainOf(done.ran().error).toStdString();
    EXPECT_TRUE(rig.hub.rest.paths().contains("POST /api/services/homeassistant/turn_on"));
    EXPECT_EQ(rig.hub.rest.paths().last(), "GET /api/states/light.desk");
}

// Without the hub module the socket fails as one the hub refused: the reason is told, the
// connection is tried again later, and reads go over REST meanwhile.
TEST(HomeAssistantAdapter, WithoutTheHubModuleTheSocketFailsLikeAnyOther) {
    HubRig rig;
    homeOf(rig.hub);
    CapturedLog log;
    rig.make({}, {}, [](const QUrl& url) {
        return WebSocketHASocket::make(url, std::nullopt, WebSocketHASocket::maxMessageBytes, "hub-missing");
    });
    rig.listen();
    ASSERT_TRUE(rig.waitDisconnected());
    ASSERT_TRUE(rig.lastReason());
    EXPECT_TRUE(rig.lastReason()->startsWith(QStringLiteral("the hub connection module is missing: ")))
        << rig.lastReason()->toStdString();
    EXPECT_EQ(rig.timers->delays, QList<double>({1}));
    EXPECT_EQ(rig.hub.connections, 0);
    Started<QList<Device>> listing = start(rig.adapter->listDevices());
    rig.timers->advance(4);
    ASSERT_TRUE(listing.wait());
    ASSERT_TRUE(listing.ran().value) << plainOf(listing.ran().error).toStdString();
    EXPECT_EQ(listing.ran().value->size(), 2);
    EXPECT_TRUE(log.take().contains(QStringLiteral("[vetra] home: the hub connection module is missing: ")));
}

TEST(HomeAssistantAdapter, ReconnectsWithBackOff) {
    HubRig rig;
    const QUrl dead = deadSocket();
    rig.make({}, {}, [dead](const QUrl&) { return WebSocketHASocket::make(dead, std::nullopt); });
    rig.listen();
    QList<double> used;
    for (int attempt = 1; attempt <= 7; ++attempt) {
        ASSERT_TRUE(rig.waitDisconnected(attempt)) << attempt;
        used.append(rig.timers->delays.last());
        rig.timers->advance(rig.timers->delays.last());
    }
    EXPECT_EQ(used, QList<double>({1, 2, 4, 8, 16, 30, 30}));
}

// A hub whose every state list is over the socket's size cap signs in and then loses the
// connection each time: the back-off keeps growing, and starts afresh only after a
// connection that lasted a minute.
TEST(HomeAssistantAdapter, AHubThatDropsRightAfterSigningInIsTriedLessAndLessOften) {
    HubRig rig;
    const QString big(8000, QLatin1Char('x'));
    rig.hub.states = {FakeHub::state("light.desk", "off", {{"friendly_name", big}})};
    HomeAssistantOptions options;
    options.resolveAreas = false;
    // Whole seconds are the reconnects; the commands' and the cache's waits are not.
    options.registryTimeoutMs = 2500;
    options.cacheReadyTimeoutMs = 3500;
    options.steadyMs = 60000;
    rig.make(options, {}, [](const QUrl& url) { return WebSocketHASocket::make(url, std::nullopt, 4096); });
    rig.listen();
    const auto reconnects = [&] {
        QList<double> out;
        for (double d : rig.timers->delays)
            if (d == std::floor(d)) out.append(d);
        return out;
    };
    for (int attempt = 1; attempt <= 5; ++attempt) {
        ASSERT_TRUE(rig.waitDisconnected(attempt)) << attempt;
        ASSERT_EQ(reconnects().size(), attempt);
        EXPECT_EQ(rig.hub.types().count(QStringLiteral("auth")), attempt) << "signed in each time";
        rig.timers->advance(reconnects().last());
    }
    EXPECT_EQ(reconnects().mid(0, 5), QList<double>({1, 2, 4, 8, 16}));

    // The hub mends; a connection that lasted a minute then drops: retried after a second.
    EXPECT_EQ(rig.count(DeviceEvent::Kind::connected), 0) << "a connection that dropped is never told as up";
    rig.hub.states = {FakeHub::state("light.desk", "off")};
    ASSERT_TRUE(rig.waitConnected());
    EXPECT_EQ(rig.hub.connections, 6);
    rig.now += 60000;
    rig.hub.dropAll();
    ASSERT_TRUE(rig.waitDisconnected(6));
    EXPECT_EQ(reconnects().last(), 1);
}

TEST(HomeAssistantAdapter, ASelfSignedHubOnlyWithItsPin) {
    const SelfSigned cert;
    ASSERT_TRUE(cert.ok());
    {
        HubRig rig(cert.serverConfiguration());
        homeOf(rig.hub);
        rig.make();
        rig.listen();
        ASSERT_TRUE(rig.waitDisconnected());
        EXPECT_EQ(rig.lastReason(), HomeAssistantErrors::selfSignedCert);
        EXPECT_EQ(rig.timers->delays.last(), 30); // certificate failures wait the longest
        EXPECT_FALSE(rig.hub.types().contains("auth")); // the token never left
        Started<QList<Device>> listing = start(rig.adapter->listDevices());
        rig.timers->advance(4);
        ASSERT_TRUE(listing.wait());
        EXPECT_EQ(plainOf(listing.ran().error), HomeAssistantErrors::selfSignedCert);
        EXPECT_TRUE(rig.hub.rest.seen.isEmpty());
    }
    {
        HubRig rig(cert.serverConfiguration());
        homeOf(rig.hub);
        rig.make({}, HubSecurity{cert.sha256(), false});
        rig.listen();
        ASSERT_TRUE(rig.waitConnected());
        EXPECT_EQ(run(rig.adapter->listDevices()).value->size(), 2);
        const auto done = run(rig.adapter->execute({"light.desk", CommandAction::turnOn, std::nullopt}));
        ASSERT_TRUE(done.value) << plainOf(done.error).toStdString(); // REST over the pinned TLS too
    }
    {
        HubRig rig(cert.serverConfiguration());
        QByteArray other = cert.sha256();
        other[5] = char(other[5] ^ 0x40);
        rig.make({}, HubSecurity{other, false});
        rig.listen();
        ASSERT_TRUE(rig.waitDisconnected());
        EXPECT_EQ(rig.lastReason(), HomeAssistantErrors::pinMismatch);
        EXPECT_FALSE(rig.hub.types().contains("auth"));
    }
}

TEST(HomeAssistantAdapter, APlainAddressOffThisComputerSendsNothing) {
    FakeHTTP http;
    auto adapter = std::make_shared<HomeAssistantAdapter>(" http://hub.example:8123/ ", "secret", http);
    QList<DeviceEvent> events;
    HomeSubscription sub = adapter->subscribe([&](const DeviceEvent& e) { events.append(e); });
    EXPECT_TRUE(events.isEmpty()); // told in a later turn
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].reason, HubAddress::plainSentence);
    EXPECT_EQ(plainOf(run(adapter->getState("light.desk")).error), HubAddress::plainSentence);
    const auto call = QCoro::waitFor(catching([&]() -> QCoro::Task<int> {
        const ServiceCall c{"light", "turn_on", {}};
        co_await adapter->callRaw(c);
        co_return 0;
    }()));
    EXPECT_EQ(plainOf(call.error), HubAddress::plainSentence);
    EXPECT_TRUE(http.sent.isEmpty());
    EXPECT_EQ(adapter->baseUrl(), "http://hub.example:8123");
}

TEST(HomeAssistantAdapter, RESTAnswersAndRefusals) {
    struct Case {
        int status;
        QString body;
        QString sentence; // empty: the listing works
        qsizetype devices;
    };
    const Case cases[] = {
        {401, "{}", "Home Assistant rejected that token (401 Unauthorized).", 0},
        {500, "{}", "Home Assistant GET /api/states failed: 500 Internal Server Error", 0},
        {404, "{}", "", 0},
        {200, "not json", "Home Assistant GET /api/states failed: the answer could not be read.", 0},
        {200, R"({"message":"API running."})", "Home Assistant GET /api/states failed: the answer could not be read.", 0},
        {200, R"([{"entity_id":"fan.x","state":"on"},{"state":"orphan"}])", "", 1},
    };
    for (const Case& c : cases) {
        FakeHTTP http;
        http.onText("http://127.0.0.1", c.status, c.body);
        auto t = std::make_unique<RecordingTimers>();
        RecordingTimers* timers = t.get();
        const QUrl dead = deadSocket();
        auto adapter = std::make_shared<HomeAssistantAdapter>(
            "http://127.0.0.1:1", "tok", http, [dead](const QUrl&) { return WebSocketHASocket::make(dead, std::nullopt); },
            HomeAssistantOptions{}, HubSecurity{}, std::move(t));
        Started<QList<Device>> listing = start(adapter->listDevices());
        ASSERT_TRUE(waitFor([&] { return timers->pending() > 1; })); // the cache wait and the reconnect
        timers->advance(4);
        ASSERT_TRUE(listing.wait());
        if (c.sentence.isEmpty()) {
            ASSERT_TRUE(listing.ran().value) << c.status;
            EXPECT_EQ(listing.ran().value->size(), c.devices) << c.status;
        } else {
            EXPECT_EQ(plainOf(listing.ran().error), c.sentence);
        }
        ASSERT_FALSE(http.sent.isEmpty());
        EXPECT_EQ(http.sent[0].headers.value("Authorization"), "Bearer tok");
        EXPECT_EQ(http.sent[0].timeout, 15);
    }
}

TEST(HomeAssistantAdapter, CommandsAsServiceCalls) {
    using A = CommandAction;
    const auto call = [](const QString& id, A action, std::optional<JSONObject> params = std::nullopt) {
        try {
            const ServiceCall c = HomeAssistantAdapter::serviceCall({id, "X", "R", DeviceKind::light, "off", {}},
                                                                   {id, action, std::move(params)});
            return c.domain + "/" + c.service + " " + QString::fromUtf8(*JSONValue(c.data).write());
        } catch (const Plain& p) {
            return p.message();
        }
    };
    EXPECT_EQ(call("cover.gate", A::turnOn), "homeassistant/turn_on {\"entity_id\":\"cover.gate\"}");
    EXPECT_EQ(call("fan.f", A::turnOff), "homeassistant/turn_off {\"entity_id\":\"fan.f\"}");
    EXPECT_EQ(call("light.l", A::setBrightness, JSONObject{{"brightness", 40}}),
              "light/turn_on {\"brightness_pct\":40,\"entity_id\":\"light.l\"}");
    EXPECT_EQ(call("light.l", A::setBrightness), "light/turn_on {\"entity_id\":\"light.l\"}");
    EXPECT_EQ(call("climate.c", A::setTemperature, JSONObject{{"temperature", "22"}}),
              "climate/set_temperature {\"entity_id\":\"climate.c\",\"temperature\":\"22\"}");
    for (const JSONValue& speed : {JSONValue("medium"), JSONValue(2), JSONValue("LOW")})
        EXPECT_EQ(call("fan.f", A::setSpeed, JSONObject{{"speed", speed}}), "fan/turn_on {\"entity_id\":\"fan.f\",\"percentage\":66}");
    EXPECT_EQ(call("fan.f", A::setSpeed, JSONObject{{"speed", "low"}}), "fan/turn_on {\"entity_id\":\"fan.f\",\"percentage\":33}");
    EXPECT_EQ(call("cover.g", A::close), "cover/close_cover {\"entity_id\":\"cover.g\"}");
    EXPECT_EQ(call("switch.s", A::setTemperature, JSONObject{{"temperature", 20}}),
              "\"set_temperature\" is not supported for the switch domain");
    EXPECT_EQ(HomeAssistantAdapter::statusPhrase(404), "Not Found");
}

TEST(HomeAssistantAdapter, ServiceNamesAreKeptForAMinute) {
    HubRig rig;
    homeOf(rig.hub);
    rig.hub.services = {{"notify", JSONValue::object({{"alexa_media_kitchen", JSONObject{}}, {"alexa_media", JSONObject{}}})},
                        {"light", JSONValue::object({{"turn_on", JSONObject{}}})}};
    HomeAssistantOptions options;
    options.resolveAreas = false;
    rig.make(options);
    rig.listen();
    ASSERT_TRUE(rig.waitConnected());
    EXPECT_FALSE(rig.hub.types().contains("config/entity_registry/list"));
    const auto names = *run(rig.adapter->serviceNames()).value;
    EXPECT_EQ(names.value("notify"), QStringList({"alexa_media", "alexa_media_kitchen"})); // plain order
    rig.now += 59'000;
    run(rig.adapter->serviceNames());
    EXPECT_EQ(rig.hub.types().count("get_services"), 1);
    rig.now += 2'000;
    run(rig.adapter->serviceNames());
    EXPECT_EQ(rig.hub.types().count("get_services"), 2);
    // Without areas read at sign-in, the first Alexa snapshot reads the registries; the next
    // does not while rows exist.
    rig.hub.entities = {JSONValue::object({{"entity_id", "light.desk"}})};
    run(rig.adapter->alexaSource());
    run(rig.adapter->alexaSource());
    EXPECT_EQ(rig.hub.types().count("config/entity_registry/list"), 1);
}

// The app builds its hub adapter with the adapter's own options: reconnects after 1 s, then
// twice as long each time up to 30 s, rooms resolved, 3 s for each hub command and 4 s of
// waiting for the first state list.
TEST(HomeAssistantAdapter, TheAppsHubAdapterTakesTheDefaultOptions) {
    const std::shared_ptr<Connections> connections = ConnectionsHub::forApp();
    const HomeAssistantOptions options = HomeService::forApp(*connections).options;
    const struct {
        const char* option;
        double value;
        double wanted;
    } values[] = {
        {"initialDelayMs", options.initialDelayMs, 1000},   {"maxDelayMs", options.maxDelayMs, 30000},
        {"multiplier", options.multiplier, 2},              {"resolveAreas", double(options.resolveAreas), 1},
        {"registryTimeoutMs", options.registryTimeoutMs, 3000}, {"cacheReadyTimeoutMs", options.cacheReadyTimeoutMs, 4000},
    };
    for (const auto& v : values) EXPECT_EQ(v.value, v.wanted) << v.option;

    // So the adapter over them reads the rooms as it signs in, gives each of those commands 3 s
    // and its first reader 4 s for the state list...
    HubRig rig;
    homeOf(rig.hub);
    rig.make(options);
    Started<QList<Device>> listing = start(rig.adapter->listDevices());
    ASSERT_TRUE(listing.wait());
    ASSERT_TRUE(listing.ran().value) << plainOf(listing.ran().error).toStdString();
    const QStringList types = rig.hub.types();
    for (const char* registry : {"config/entity_registry/list", "config/device_registry/list", "config/area_registry/list"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(registry))) << registry;
    EXPECT_TRUE(rig.timers->delays.contains(3.0)) << "no command had 3 s";
    EXPECT_TRUE(rig.timers->delays.contains(4.0)) << "the reader did not wait 4 s for the states";

    // ...and, with the hub gone, tries again after 1, 2, 4, 8, 16, 30 and 30 s.
    HubRig gone;
    const QUrl dead = deadSocket();
    gone.make(options, {}, [dead](const QUrl&) { return WebSocketHASocket::make(dead, std::nullopt); });
    gone.listen();
    QList<double> used;
    for (int attempt = 1; attempt <= 7; ++attempt) {
        ASSERT_TRUE(gone.waitDisconnected(attempt)) << attempt;
        used.append(gone.timers->delays.last());
        gone.timers->advance(gone.timers->delays.last());
    }
    EXPECT_EQ(used, QList<double>({1, 2, 4, 8, 16, 30, 30}));
}
