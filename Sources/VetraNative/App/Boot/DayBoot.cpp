#include "VetraNative/App/Boot/DayBoot.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Notch/IslandLiveService.h"

namespace vetra::DayBoot {

void start() {
    startTaskStore();
    startReminders();
    startDayService();
    startIslandLive();
    wireSchedulerFocus();
    watchTimeEngineForCheckIns();
    wireFocusModeCheckIns();
    wireSchedulerPeeks();
    startScheduler();
    startWellbeing();
}

void startIslandLive() {
    // The live line runs from the time engine; until it joins the app the service has no
    // time source and stays idle, but it already knows the call and the call settings.
    IslandLiveService::Sources sources;
    sources.callShow = [] { return AppSettings().callShow(); };
    sources.call = [] { return CallWatch::shared().state(); };
    sources.now = [] { return Clock::now(); };
    sources.visible = [] { return true; };
    IslandLiveService::shared().setSources(std::move(sources));
    IslandLiveService::shared().start();
}

// Seams: each fills in when its service joins the app.
void startTaskStore() {}
void startReminders() {}
void startDayService() {}
void wireSchedulerFocus() {}
void watchTimeEngineForCheckIns() {}
void wireFocusModeCheckIns() {}
void wireSchedulerPeeks() {}
void startScheduler() {}
void startWellbeing() {}

} // namespace vetra::DayBoot
