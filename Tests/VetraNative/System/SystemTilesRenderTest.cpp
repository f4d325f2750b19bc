// The System, Downloads and Wellbeing tiles in their cards, drawn offscreen light and dark.
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/PowerService.h"
#include "VetraNative/System/Views/DownloadsTile.h"
#include "VetraNative/System/Views/SystemTile.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Wellbeing/Views/WellbeingTile.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "Support/CardShots.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "SystemFakes.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace vetra;

namespace {

struct Scene {
    test::TempDir dir;
    VetraStore store{dir.path() + QStringLiteral("/data")};
    TileContext ctx{false};
    std::shared_ptr<test::FakePowerSupply> supply = std::make_shared<test::FakePowerSupply>();
    std::shared_ptr<test::FakeDesktopFocus> desktop = std::make_shared<test::FakeDesktopFocus>();
    PowerService power{supply};
    DevicesService devices{{supply, nullptr, [] { return 1.0; }}};
    FocusService focus{desktop};
    QString folder = dir.path() + QStringLiteral("/Downloads");
    std::unique_ptr<DownloadsWatcher> watcher;
    std::unique_ptr<WellbeingService> wellbeing;

    Scene() {
        supply->setBattery(64, false);
        supply->description[QStringLiteral("Time to Empty")] = 135;
        power.start();
        supply->peripherals = {{QStringLiteral("MX Master 3"), QStringLiteral("Mouse"), 55, {}, {}, {}},
                               {QStringLiteral("WH-1000XM4"), QStringLiteral("Headphones"), 15, {}, {}, {}}};
        desktop->reading = {true, true};
        devices.refresh();
        focus.read();
        vetra::test::waitFor([&] { return devices.loaded() && focus.focused(); });

        QDir().mkpath(folder);
        const auto write = [&](const QString& name, int bytes) {
            QFile f(folder + QLatin1Char('/') + name);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(bytes, 'x'));
        };
        write(QStringLiteral("ubuntu-24.04-desktop.iso.part"), 120000);
        write(QStringLiteral("slides.pdf.crdownload"), 4100);
        watcher = std::make_unique<DownloadsWatcher>(DownloadsWatcher::Deps{&store, folder});
        watcher->turnOn();
        write(QStringLiteral("report.pdf.part"), 10);
        watcher->scan();
        QFile::rename(folder + QStringLiteral("/report.pdf.part"), folder + QStringLiteral("/report.pdf"));
        watcher->scan();

        WellbeingService::Deps d;
        d.store = &store;
        d.tiles = &ctx;
        wellbeing = std::make_unique<WellbeingService>(d);
        wellbeing->start();
        wellbeing->update([](WellbeingSettings& s) {
            s.started = true;
            s.eyes = true;
        });
        wellbeing->addGlass(5);
    }
};

class SystemTilesRender : public ::testing::TestWithParam<ThemePref> {
protected:
    void SetUp() override { ThemeController::shared().choose(GetParam()); }
    void TearDown() override { ThemeController::shared().choose(ThemePref::light); }
};

} // namespace

TEST_P(SystemTilesRender, TheCardsDrawTheirContent) {
    Scene scene;
    const QString scheme = GetParam() == ThemePref::dark ? QStringLiteral("dark") : QStringLiteral("light");
    SystemTile mac(scene.power, scene.devices, scene.focus);
    DownloadsTile downloads(scene.watcher.get());
    WellbeingTile wellbeing(scene.wellbeing.get());
    struct Card {
        Tile* tile;
        const char* name;
        int width;
    } cards[] = {{&mac, "mac", 288}, {&downloads, "downloads", 300}, {&wellbeing, "wellbeing", 320}};
    for (const auto& c : cards) {
        TileFrame frame(*c.tile, scene.ctx, 360, nullptr);
        frame.resize(c.width + 32, 360);
        frame.show();
        vetra::test::turnTheLoop();
        ASSERT_NE(frame.body(), nullptr) << c.name;
        const QImage image = vetra::test::drawAt2x(frame);
        EXPECT_GT(vetra::test::colourCount(image), 40) << c.name << " drew its content";
        vetra::test::keepShot(image, QStringLiteral("system-offscreen-") + QString::fromUtf8(c.name) + QLatin1Char('-') + scheme);
    }
    EXPECT_EQ(downloads.meta(), QStringLiteral("2 going"));

    // The wellbeing settings in the same card.
    wellbeing.setEditing(true);
    TileFrame settings(wellbeing, scene.ctx, 520, nullptr);
    settings.resize(320 + 32, 520);
    settings.show();
    vetra::test::turnTheLoop();
    const QImage image = vetra::test::drawAt2x(settings);
    EXPECT_GT(vetra::test::colourCount(image), 40);
    vetra::test::keepShot(image, QStringLiteral("system-offscreen-") + QStringLiteral("wellbeing-settings-") + scheme);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, SystemTilesRender, ::testing::Values(ThemePref::light, ThemePref::dark));
