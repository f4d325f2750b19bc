#include "VetraNative/App/Boot/SystemBoot.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/System/Views/DownloadsTile.h"
#include "VetraNative/System/Views/SystemTile.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Platform/IdleTime.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Platform/UPower.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/SystemAudio.h"
#include "VetraNative/System/PowerService.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Wellbeing/Views/WellbeingTile.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QPointer>

namespace vetra::SystemBoot {

void start(DownloadsWatcher* downloads, WellbeingService& wellbeing, IslandLiveService& live) {
    installTiles(downloads, wellbeing);
    startPower();
    startAudio();
    if (downloads) startDownloads(*downloads);
    startWellbeing(wellbeing, live);
}

void installTiles(DownloadsWatcher* downloads, WellbeingService& wellbeing) {
    QPointer<DownloadsWatcher> watcher(downloads);
    QPointer<WellbeingService> nudges(&wellbeing);
    SystemTiles::makeStatus = [watcher, nudges](TileContext&) {
        TileList list;
        list << SystemTile::make();
        if (watcher) list << DownloadsTile::make(*watcher);
        // The wellbeing tile is a day tile; it is made here with the services it shares.
        if (nudges) list << WellbeingTile::make(*nudges);
        return list;
    };
}

void startPower() {
    PowerService::shared().onEvent = [](const PowerEvent& event, const PowerReading& reading) {
        const auto [title, sub] = PowerRules::peek(event, reading);
        if (auto& peek = TileContext::shared().onPeek) peek(title, sub, 4000);
    };
    PowerService::shared().start();
    // Do not disturb is read once now, so the system tile has it before the panel first opens.
    FocusService::shared().read();
    // The energy profile is one more input of the app's visibility: power saving or heat.
    if (!Env::headless()) {
        static auto* profiles = &PowerProfiles::desktop();
        static const Subscription follow = profiles->onChanged([] { Visibility::shared().setLowPower(profiles->lowPower()); });
        profiles->start();
    }
}

void startAudio() {
    if (Env::headless()) return;
    // The wing's music bars follow what the sound server plays.
    static auto* levels = new SystemAudioLevels(
        {PulseAudio::shared(), [](const QString& line) { VLOG(line); }, [](bool opened) {
             AudioAccess::shared().setState(opened ? AudioPermissionState::granted : AudioPermissionState::unavailable);
         }});
    AudioLevels::install(levels);
    PulseAudio::shared()->start();
    // A Bluetooth output that arrives is announced with its battery when it reports one.
    HeadphoneWatcher::shared().onConnect = [](const QString& name) {
        DevicesService::shared().refresh([name](const QList<DeviceBattery>& devices) {
            if (auto& peek = TileContext::shared().onPeek)
                peek(name, Devices::connectedLine(Devices::match(name, devices)), 3000);
        });
    };
    HeadphoneWatcher::shared().start();
}

void startDownloads(DownloadsWatcher& downloads) {
    // A finished download asks on the notch whether to show it.
    downloads.onFinished = [](const Download& d, const QString& path) {
        PeekAsk ask;
        ask.id = QStringLiteral("download:") + d.id;
        ask.title = QStringLiteral("Downloaded");
        ask.sub = d.name;
        ask.ms = 6000;
        ask.yes = QStringLiteral("Show");
        ask.no = QStringLiteral("Later");
        ask.approve = [path] { FileManager::reveal(path); };
        ask.deny = [] {};
        if (auto& show = TileContext::shared().onPeekAsk) show(ask);
    };
    downloads.start();
}

void startWellbeing(WellbeingService& wellbeing, IslandLiveService& live) {
    // A headless run has no pill to nudge on: the service stays as stored, unstarted.
    if (Env::headless()) return;
    {
        static IdleTime idle(X11Connection::shared());
        wellbeing.setSources([] { return idle.seconds(); }, [] { return !Visibility::shared().state().screensOn; });
    }
    // A focus or break run of the time engine holds nudges like the tiles' focus mode.
    wellbeing.setTimeFocus([] {
        TimeEngine* engine = TimeEngine::shared();
        return engine && TimeTool::focusRunning(engine->state());
    });
    // The eyes countdown stands on the pill's live line while nothing else holds it.
    QPointer<IslandLiveService> line(&live);
    wellbeing.setCountdown([line] { return line && line->taken(); },
                           [line](std::optional<int> left) {
                               if (line)
                                   line->lend(left ? std::optional(WellbeingService::countdownLine(*left)) : std::nullopt);
                           });
    wellbeing.start();
}

} // namespace vetra::SystemBoot
