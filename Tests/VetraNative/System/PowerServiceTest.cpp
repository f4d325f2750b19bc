#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/PowerService.h"

#include "Support/EventLoop.h"
#include "SystemFakes.h"

#include <gtest/gtest.h>

using namespace vetra;
using test::waitFor;

namespace {

struct PowerRig {
    std::shared_ptr<test::FakePowerSupply> supply = std::make_shared<test::FakePowerSupply>();
    PowerService service{supply};
    QList<std::pair<PowerEvent, int>> events;
    PowerRig() {
        QObject::connect(&service, &PowerService::powerEvent, [this](const PowerEvent& e, const PowerReading& r) {
            // The reading is already the new one when the event is told.
            EXPECT_EQ(service.reading(), r);
            events << std::make_pair(e, r.percent);
        });
    }
};

} // namespace

TEST(PowerService, FirstReadingGivesNoEventAndEachChangeItsOwn) {
    PowerRig rig;
    rig.supply->setBattery(25, false);
    rig.service.start();
    rig.service.start();
    EXPECT_EQ(rig.supply->starts, 1);
    ASSERT_TRUE(rig.service.reading());
    EXPECT_EQ(rig.service.reading()->percent, 25);
    EXPECT_TRUE(rig.events.isEmpty());

    rig.supply->setBattery(4, false);
    rig.supply->setBattery(4, true);
    ASSERT_EQ(rig.events.size(), 2);
    EXPECT_EQ(rig.events[0], std::make_pair(PowerEvent::low(5), 4));
    EXPECT_EQ(rig.events[1], std::make_pair(PowerEvent::plugged(), 4));
}

TEST(PowerService, AMachineWithoutABatteryKeepsNoReadingAndADescriptionGoneKeepsTheLast) {
    PowerRig rig;
    rig.service.start();
    EXPECT_FALSE(rig.service.reading());
    rig.supply->setBattery(60, true);
    ASSERT_TRUE(rig.service.reading());
    rig.supply->description.clear();
    rig.supply->listeners.call();
    ASSERT_TRUE(rig.service.reading());
    EXPECT_EQ(rig.service.reading()->percent, 60);
}

TEST(DevicesService, OneReadServesEveryCallerAndBluetoothAddsOnlyWhatUPowerMissed) {
    auto supply = std::make_shared<test::FakePowerSupply>();
    supply->peripherals = {{QStringLiteral("MX Master"), QStringLiteral("Mouse"), 70, {}, {}, {}}};
    auto bt = std::make_shared<test::FakeBluetooth>();
    bt->list = {{QStringLiteral("mx master"), QStringLiteral("Mouse"), 71, {}, {}, {}},
                {QStringLiteral("WH-1000XM4"), QStringLiteral("Headphones"), 40, {}, {}, {}}};
    double clock = 100;
    DevicesService service({supply, bt, [&] { return clock; }});
    EXPECT_FALSE(service.loaded());
    QList<int> calls;
    service.refresh([&](const QList<DeviceBattery>& l) { calls << int(l.size()); });
    clock = 105;
    service.refresh([&](const QList<DeviceBattery>& l) { calls << int(l.size()) * 10; });
    EXPECT_EQ(service.readAt(), 100) << "a refresh while reading does not move the start";
    ASSERT_TRUE(waitFor([&] { return service.loaded(); }));
    EXPECT_EQ(supply->deviceReads, 1);
    EXPECT_EQ(calls, (QList<int>{2, 20}));
    ASSERT_EQ(service.devices().size(), 2);
    EXPECT_EQ(service.devices()[0].main, 70);
    EXPECT_EQ(service.devices()[1].name, QStringLiteral("WH-1000XM4"));
}

TEST(FocusService, ReadsTheDesktopAndTellsOnlyChanges) {
    auto desktop = std::make_shared<test::FakeDesktopFocus>();
    FocusService focus(desktop);
    int changes = 0;
    QObject::connect(&focus, &FocusService::changed, [&] { ++changes; });
    desktop->reading = {true, true};
    focus.read();
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_EQ(focus.sentence(), QStringLiteral("Do Not Disturb is on"));
    focus.read();
    test::turnTheLoop();
    EXPECT_EQ(changes, 1);
    desktop->reading = {false, std::nullopt};
    focus.ask();
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));
    EXPECT_EQ(focus.status(), FocusService::Status::restricted);
    EXPECT_EQ(focus.sentence(), QStringLiteral("Not available on this desktop"));
    EXPECT_EQ(FocusService::sentence(FocusService::Status::authorised, std::nullopt),
              QStringLiteral("The desktop does not say"));
    EXPECT_EQ(FocusService::sentence(FocusService::Status::authorised, false), QStringLiteral("Do Not Disturb is off"));
}
