#include "VetraCore/Home/HomeAdapter.h"
#include "VetraCore/Home/HomeTypes.h"
#include "../Connections/FakeHTTP.h"
#include "HomeFakes.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cmath>

using namespace vetra;
using namespace vetra::test;

namespace {

// An adapter that supplies only what it must: the optional requirements keep their defaults.
class BareHomeAdapter : public HomeAdapter {
public:
    QCoro::Task<QList<Device>> listDevices() override { co_return QList<Device>{}; }
    QCoro::Task<std::optional<Device>> getState(QString) override { co_return std::nullopt; }
    QCoro::Task<Device> execute(Command) override { co_return Device{}; }
    HomeSubscription subscribe(Handler) override { return HomeSubscription(); }
};

} // namespace

TEST(HomeTypes, TemplateText) {
    const std::pair<JSONValue, QString> cases[] = {
        {JSONValue(3.0), "3"},
        {JSONValue(-0.0), "0"},
        {JSONValue(2.5), "2.5"},
        {JSONValue(-12), "-12"},
        {JSONValue(1e15), "1e+15"},
        {JSONValue(true), "true"},
        {JSONValue(false), "false"},
        {JSONValue("a/b"), "a/b"},
        {JSONValue(), "null"},
        {JSONValue::object({{"b", 1}, {"a", true}}), "{\"a\":true,\"b\":1}"},
        {JSONValue::array({1, "x/y", nullptr}), "[1,\"x/y\",null]"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(templateText(value), text) << text.toStdString();
}

TEST(HomeTypes, JsNumber) {
    const std::pair<JSONValue, std::optional<double>> cases[] = {
        {JSONValue(" 42 "), 42},
        {JSONValue(""), 0},
        {JSONValue("   "), 0},
        {JSONValue("\n-1.5e2\t"), -150},
        {JSONValue("+.5"), 0.5},
        {JSONValue("42abc"), std::nullopt},
        {JSONValue("1,5"), std::nullopt},
        {JSONValue("４２"), std::nullopt}, // full-width digits spell no number
        {JSONValue(true), 1},
        {JSONValue(false), 0},
        {JSONValue(), 0},
        {JSONValue(7.25), 7.25},
        {JSONValue::array({1}), std::nullopt},
        {JSONValue::object({{"a", 1}}), std::nullopt},
    };
    for (const auto& [value, number] : cases)
        EXPECT_EQ(jsNumber(value), number) << templateText(value).toStdString();
}

TEST(HomeTypes, KindsInOrderAndRawTexts) {
    QStringList raws;
    for (DeviceKind k : allDeviceKinds())
        raws.append(rawValue(k));
    EXPECT_EQ(raws, QStringList({"switch", "light", "climate", "sensor", "cover", "media", "fan"}));
    EXPECT_EQ(parseDeviceKind("media"), DeviceKind::media);
    EXPECT_EQ(parseDeviceKind("Media"), std::nullopt);
    EXPECT_EQ(rawValue(CommandAction::setBrightness), "set_brightness");
    EXPECT_EQ(parseCommandAction("close"), CommandAction::close);
    EXPECT_EQ(parseCommandAction("toggle"), std::nullopt);
    EXPECT_EQ(rawValue(HomeBackend::notConnected), "not_connected");
    EXPECT_EQ(rawValue(SceneOption::Source::builtIn), "built_in");
}

TEST(HomeTypes, DeviceJSON) {
    const JSONValue good = JSONValue::object({{"id", "light.desk"},
                                              {"name", "Desk"},
                                              {"room", "Study"},
                                              {"kind", "light"},
                                              {"state", "on"},
                                              {"attributes", JSONValue::object({{"brightness", 40}})},
                                              {"extra", 1}});
    const auto d = fromJSON<Device>(good);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, DeviceKind::light);
    EXPECT_EQ(d->attributes.value("brightness"), JSONValue(40));
    const JSONValue back = *toJSON(*d);
    EXPECT_EQ(back.members().keys(), QStringList({"attributes", "id", "kind", "name", "room", "state"}));
    EXPECT_EQ(fromJSON<Device>(back), d);

    JSONObject noAttributes = good.members();
    noAttributes.remove("attributes");
    JSONObject badKind = good.members();
    badKind.insert("kind", "toaster");
    JSONObject nullName = good.members();
    nullName.insert("name", JSONValue());
    JSONObject emptyAttributes = good.members();
    emptyAttributes.insert("attributes", JSONObject());
    EXPECT_FALSE(fromJSON<Device>(noAttributes));
    EXPECT_FALSE(fromJSON<Device>(badKind));
    EXPECT_FALSE(fromJSON<Device>(nullName));
    ASSERT_TRUE(fromJSON<Device>(emptyAttributes));
    EXPECT_TRUE(fromJSON<Device>(emptyAttributes)->attributes.isEmpty());
}

TEST(HomeTypes, CommandJSON) {
    const auto nullParams =
        fromJSON<Command>(JSONValue::object({{"deviceId", "fan.x"}, {"action", "turn_on"}, {"params", nullptr}}));
    ASSERT_TRUE(nullParams);
    EXPECT_FALSE(nullParams->params);
    EXPECT_FALSE(toJSON(*nullParams)->members().contains("params"));

    const Command withParams{"fan.x", CommandAction::setSpeed, JSONObject{{"speed", "low"}}};
    EXPECT_EQ(toJSON(withParams)->members().value("params"), JSONValue::object({{"speed", "low"}}));
    EXPECT_EQ(fromJSON<Command>(*toJSON(withParams)), withParams);
    EXPECT_FALSE(fromJSON<Command>(JSONValue::object({{"deviceId", "fan.x"}, {"action", "spin"}})));
    EXPECT_FALSE(fromJSON<Command>(JSONValue::object({{"action", "turn_on"}})));
}

TEST(HomeSubscription, CancelsOnceAndNeverOnRelease) {
    int runs = 0;
    {
        HomeSubscription s([&] { ++runs; });
        s.cancel();
        s.cancel();
        HomeSubscription moved = std::move(s);
        moved.cancel();
    }
    EXPECT_EQ(runs, 1);
    { HomeSubscription dropped([&] { ++runs; }); }
    EXPECT_EQ(runs, 1);
}

TEST(NotConnectedAdapter, ListsNothingAndSaysDisconnectedLater) {
    NotConnectedAdapter adapter;
    EXPECT_TRUE(run(adapter.listDevices()).value->isEmpty());
    EXPECT_EQ(*run(adapter.getState("light.x")).value, std::nullopt);
    QList<DeviceEvent> heard;
    HomeSubscription s = adapter.subscribe([&](const DeviceEvent& e) { heard.append(e); });
    EXPECT_TRUE(heard.isEmpty()); // not before subscribe has returned
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0], DeviceEvent::disconnected(QStringLiteral("not_connected")));
    EXPECT_FALSE(adapter.takesRawCalls());
}

TEST(NotConnectedAdapter, RefusalsAndDefaults) {
    NotConnectedAdapter adapter;
    const auto refused = run(adapter.execute({"switch.kettle", CommandAction::turnOn, std::nullopt}));
    EXPECT_EQ(plainOf(refused.error),
              "Connect Home Assistant (or turn on Demo home) in Setup before changing \"switch.kettle\".");
    BareHomeAdapter bare;
    EXPECT_EQ(*run(bare.listScenes()).value, std::nullopt);
    EXPECT_EQ(plainOf(QCoro::waitFor(catching([&]() -> QCoro::Task<int> {
                          const QString id = "scene.x";
                          co_await bare.activateScene(id);
                          co_return 0;
                      }())).error),
              "This home cannot activate hub scenes");
    EXPECT_EQ(plainOf(QCoro::waitFor(catching([&]() -> QCoro::Task<int> {
                          const ServiceCall call{"notify", "x", {}};
                          co_await bare.callRaw(call);
                          co_return 0;
                      }())).error),
              "This home has no hub to send that to.");
    EXPECT_FALSE(bare.takesRawCalls());
}
