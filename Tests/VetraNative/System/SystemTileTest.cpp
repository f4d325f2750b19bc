#include "VetraNative/System/Views/SystemTile.h"
#include "VetraNative/Panel/Tiles/StatusText.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/PowerService.h"

#include "Support/EventLoop.h"
#include "SystemFakes.h"

#include <gtest/gtest.h>
#include <memory>
#include <QFontMetricsF>

using namespace vetra;
using test::waitFor;

namespace {

struct SystemTileRig {
    std::shared_ptr<test::FakePowerSupply> supply = std::make_shared<test::FakePowerSupply>();
    std::shared_ptr<test::FakeDesktopFocus> desktop = std::make_shared<test::FakeDesktopFocus>();
    double clock = 1000;
    PowerService power{supply};
    DevicesService devices{{supply, nullptr, [this] { return clock; }}};
    FocusService focus{desktop};
    SystemTile tile{power, devices, focus};
};

} // namespace

TEST(SystemTile, SpecComesFromTheCatalog) {
    SystemTileRig rig;
    EXPECT_EQ(rig.tile.spec().id, QStringLiteral("mac"));
    EXPECT_EQ(rig.tile.spec().order, 180);
    EXPECT_EQ(rig.tile.meta(), QString());
}

TEST(SystemTile, OpeningThePanelRereadsDevicesOnlyWhenMissingOrStale) {
    TileContext ctx;
    SystemTileRig rig;
    rig.tile.panelOpened(ctx);
    ASSERT_TRUE(waitFor([&] { return rig.devices.loaded(); }));
    EXPECT_EQ(rig.supply->deviceReads, 1);
    EXPECT_EQ(rig.desktop->reads, 1);
    rig.clock += 300;
    rig.tile.panelOpened(ctx);
    test::turnTheLoop();
    EXPECT_EQ(rig.supply->deviceReads, 1) << "300 s old is still fresh";
    EXPECT_EQ(rig.desktop->reads, 2) << "the focus is read every time";
    rig.clock += 1;
    rig.tile.panelOpened(ctx);
    ASSERT_TRUE(waitFor([&] { return rig.supply->deviceReads == 2; }));
    // The read finishes before the rig goes: a read cut off midway would strand its coroutine.
    ASSERT_TRUE(waitFor([&] { return !rig.devices.reading(); }));
}

TEST(SystemTile, BodyFollowsTheServices) {
    TileContext ctx;
    SystemTileRig rig;
    std::unique_ptr<QWidget> widget(rig.tile.body(ctx));
    auto* body = qobject_cast<SystemBody*>(widget.get());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->heroText(), QStringLiteral("On mains power"));
    EXPECT_FALSE(body->showsDevices()) << "no device section before the first read";
    EXPECT_TRUE(body->showsAllow()) << "focus not read yet";

    rig.supply->setBattery(100, true);
    rig.power.start();
    EXPECT_EQ(body->heroText(), QStringLiteral("100% Charged"));

    rig.supply->peripherals = {{QStringLiteral("Office Mouse"), QStringLiteral("Mouse"), 5, {}, {}, {}}};
    rig.desktop->reading = {true, true};
    rig.tile.panelOpened(ctx);
    ASSERT_TRUE(waitFor([&] { return body->showsDevices() && !body->showsAllow(); }));
    EXPECT_EQ(body->deviceNames(), QStringList{QStringLiteral("Office Mouse")});
    EXPECT_EQ(body->focusText(), QStringLiteral("Do Not Disturb is on"));
}

TEST(SystemTile, GlyphAndRingColours) {
    EXPECT_EQ(BatteryGlyph::fillToken(15, false), QStringLiteral("ink-amber"));
    EXPECT_EQ(BatteryGlyph::fillToken(15, true), QStringLiteral("ink-green"));
    EXPECT_EQ(BatteryGlyph::fillToken(5, false), QStringLiteral("pink"));
    EXPECT_EQ(BatteryGlyph::fillWidth(5, 76), 8) << "the minimum";
    EXPECT_EQ(BatteryGlyph::fillWidth(100, 76), 66) << "the whole inset area";
    EXPECT_EQ(LevelRing::levelToken(5), QStringLiteral("pink"));
    EXPECT_EQ(LevelRing::levelToken(20), QStringLiteral("ink-amber"));
    EXPECT_EQ(LevelRing::levelToken(21), QStringLiteral("ink-green"));
}

TEST(SystemTile, DeviceSymbols) {
    struct Case {
        const char* name;
        const char* kind;
        const char* symbol;
    } cases[] = {{"Office Mouse", "Mouse", "computermouse.fill"}, {"Studio", "Headset", "headphones"},
                 {"K380", "Keyboard", "keyboard.fill"}, {"Pad", "Trackpad", "hand.point.up.left.fill"},
                 {"Box", "Speaker", "hifispeaker.fill"}, {"Pro", "Game controller", "gamecontroller.fill"},
                 {"Thing", "", "dot.radiowaves.left.and.right"}};
    for (const auto& c : cases) {
        const DeviceBattery d{QString::fromUtf8(c.name), QString::fromUtf8(c.kind), 50, {}, {}, {}};
        EXPECT_EQ(DeviceRow::symbolFor(d), QString::fromUtf8(c.symbol)) << c.name;
    }
    const DeviceBattery caseOnly{QStringLiteral("Buds"), {}, {}, {}, {}, 30};
    DeviceRow row(caseOnly);
    EXPECT_FALSE(row.hasRing());
    EXPECT_EQ(row.summaryText(), QStringLiteral("Case 30%"));
}

// The sentence of a desktop without a do-not-disturb switch is longer than the row: the row
// grows to two lines instead of cutting it short.
TEST(SystemTile, TheFocusSentenceIsNeverCutShort) {
    SystemTileRig rig;
    rig.desktop->reading = {false, std::nullopt};
    rig.focus.read();
    ASSERT_TRUE(waitFor([&] { return rig.focus.status() == FocusService::Status::restricted; }));
    SystemBody body(rig.power, rig.devices, rig.focus);
    body.resize(256, 400);
    body.show();
    test::turnTheLoop();
    StatusText* sentence = nullptr;
    for (StatusText* t : body.findChildren<StatusText*>())
        if (t->text() == QStringLiteral("Not available on this desktop")) sentence = t;
    ASSERT_TRUE(sentence);
    const QFontMetricsF m(sentence->textFont());
    ASSERT_GT(m.horizontalAdvance(sentence->text()), sentence->width()) << "the row is narrower than the words";
    EXPECT_GE(sentence->height(), int(m.height() + m.lineSpacing())) << "two lines, not one cut short";
    EXPECT_GE(sentence->parentWidget()->height(), 38);
}
