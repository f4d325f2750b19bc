#include "VetraNative/App/Boot/SystemBoot.h"

#include "VetraNative/App/AppServices.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Platform/UPower.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/SystemAudio.h"
#include "VetraNative/System/PowerService.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QPointer>

namespace vetra::SystemBoot {

void start(AppServices& services) {
    startPower(services.power(), services.focus());
    startAudio(services.headphones(), services.permissions() ? &services.permissions()->audio() : nullptr);
    if (DownloadsWatcher* downloads = services.downloads()) startDownloads(*downloads, services.context());
    startWellbeing(services.wellbeing());
}

void startPower(PowerService& power, FocusService& focus) {
    power.start();
    // Do not disturb is read once the pill is on screen, so the system tile has it before the
    // panel first opens; on GNOME the read opens GIO, which the first frame does not need.
    FirstFrame::after(&focus, [f = &focus] { f->read(); });
    // The energy profile is one more input of the app's visibility: power saving or heat.
    if (!Env::headless()) {
        static auto* profiles = &PowerProfiles::desktop();
        static const Subscription follow = profiles->onChanged([] { Visibility::shared().setLowPower(profiles->lowPower()); });
        profiles->start();
    }
}

void startAudio(HeadphoneWatcher& headphones, AudioAccess* audio) {
    if (Env::headless()) return;
    // The levels are the process's one tap on the sound server; what it finds reaches the
    // permission of the run that started last.
    static QPointer<AudioAccess> told;
    told = audio;
    // The wing's music bars follow what the sound server plays.
    static auto* levels = new SystemAudioLevels(
        {PulseAudio::shared(), [](const QString& line) { VLOG(line); }, [](bool opened) {
             if (told)
                 told->setState(opened ? AudioPermissionState::granted : AudioPermissionState::unavailable);
         }});
    AudioLevels::install(levels);
    // The sound server's library opens on a worker, and the loader's lock it holds meanwhile
    // (several milliseconds: libpulse pulls in the sound-file and codec libraries) stalls the
    // main thread's own thread starts: it opens once the pill is on screen.
    FirstFrame::after(&headphones, [watcher = &headphones] {
        PulseAudio::shared()->start();
        watcher->start();
    });
}

void startDownloads(DownloadsWatcher& downloads, TileContext& ctx) {
    // A finished download asks on the notch whether to show it.
    QObject::connect(&downloads, &DownloadsWatcher::finished, &downloads, [context = &ctx](const Download& d, const QString& path) {
        PeekAsk ask;
        ask.id = QStringLiteral("download:") + d.id;
        // The file leads: the card names what arrived, and says only that it is done.
        ask.title = d.name;
        ask.sub = QStringLiteral("Downloaded");
        ask.ms = 8000;
        ask.yes = QStringLiteral("Show");
        ask.no = QStringLiteral("Later");
        ask.app = AppRef::finder;
        ask.tone = NoticeGlow::Tone::done();
        ask.approve = [path] { FileManager::reveal(path); };
        ask.deny = [] {};
        context->peekAsk(ask);
    });
    downloads.start();
}

void startWellbeing(WellbeingService& wellbeing) {
    // A headless run has no pill to nudge on: the service stays as stored, unstarted.
    if (Env::headless()) return;
    wellbeing.start();
}

} // namespace vetra::SystemBoot
