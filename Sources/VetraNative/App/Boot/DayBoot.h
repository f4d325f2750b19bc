#pragma once

namespace vetra {

// Starts the day features in order and wires their hooks to the tile context. Steps whose
// service is not part of the app yet are empty seams kept in their place in the order.
namespace DayBoot {
void start();

void startTaskStore();
void startReminders();
void startDayService();
void startIslandLive();
void wireSchedulerFocus();
void watchTimeEngineForCheckIns();
void wireFocusModeCheckIns();
void wireSchedulerPeeks();
void startScheduler();
void startWellbeing();
} // namespace DayBoot

} // namespace vetra
