#include "VetraNative/App/Boot/SystemBoot.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Panel/Tiles/System/MacTile.h"
#include "VetraNative/Platform/UPower.h"
#include "VetraNative/System/PowerService.h"
#include "VetraNative/System/Visibility.h"

namespace vetra::SystemBoot {

void start() {
    installTiles();
    startPower();
    startDownloads();
    startWeather();
    startGitHub();
}

void installTiles() {
    SystemTiles::makeStatus = [](TileContext&) {
        TileList list;
        list << MacTile::make();
        return list;
    };
}

void startPower() {
    PowerService::shared().onEvent = [](const PowerEvent& event, const PowerReading& reading) {
        const auto [title, sub] = PowerRules::peek(event, reading);
        if (auto& peek = TileContext::shared().onPeek) peek(title, sub, 4000);
    };
    PowerService::shared().start();
    // The energy profile is one more input of the app's visibility: power saving or heat.
    if (!Env::headless()) {
        static auto* profiles = new PowerProfiles(QDBusConnection::systemBus());
        static const Subscription follow = profiles->onChanged([] { Visibility::shared().setLowPower(profiles->lowPower()); });
        profiles->start();
    }
}

// Seams: each fills in when its service joins the app.
void startDownloads() {}
void startWeather() {}
void startGitHub() {}

} // namespace vetra::SystemBoot
