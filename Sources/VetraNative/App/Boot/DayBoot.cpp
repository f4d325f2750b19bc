#include "VetraNative/App/Boot/DayBoot.h"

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

// Seams: each fills in when its service joins the app.
void startTaskStore() {}
void startReminders() {}
void startDayService() {}
void startIslandLive() {}
void wireSchedulerFocus() {}
void watchTimeEngineForCheckIns() {}
void wireFocusModeCheckIns() {}
void wireSchedulerPeeks() {}
void startScheduler() {}
void startWellbeing() {}

} // namespace vetra::DayBoot
