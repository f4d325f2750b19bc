#pragma once

#include "VetraNative/Live/IslandLiveService.h"

#include <functional>

namespace vetra {

class AppServices;
class CallWatch;
class DayService;
struct DayEvent;
class RemindersService;
class SchedulerService;
class TileContext;
class TimeChanges;
class TimeEngine;
class Visibility;

// Starts the run's day features in order and wires their hooks to the tile context.
namespace DayBoot {
void start(AppServices& services);

void startReminders(RemindersService& reminders);
void startDayService(DayService& day, IslandLiveService& live, TileContext& ctx);
// What the pill's live line reads: the run's time engine `engine` (which it also acts on;
// without one it shows no time), the day's upcoming meetings and the call.
IslandLiveService::Sources liveSources(DayService* day, CallWatch& calls, TimeEngine* engine);
void watchTimeEngineForCheckIns(SchedulerService& scheduler, TimeEngine* engine);
void wireFocusModeCheckIns(SchedulerService& scheduler, TileContext& ctx);
// The scheduler's firings on the pill; a check-in's Answer also hands its question to `answer`.
void wireSchedulerPeeks(SchedulerService& scheduler, TileContext& ctx, std::function<void(const QString& question)> answer = {});
void startScheduler(SchedulerService& scheduler);

// The live line's watches: waking from sleep and the clock being set (its one timer counts
// only the time the machine was awake, so a meeting's lead that came during sleep would wait
// for it), and the screens coming back.
IslandLiveService::Sources watchLiveLine(IslandLiveService::Sources sources, Visibility& visibility,
                                         TimeChanges* changes);

// The live line recomputes whenever the day's view changes (a new gathering, an event added
// by hand).
void linkLiveLine(DayService& day, IslandLiveService& live);

// Puts a meeting's heads-up card on the notch through the context; `seen` runs once the card
// has stood on the pill for its time or was answered there, `unseen` when it went without
// (the open panel refused it, another card took its place), so that it is offered again.
void offerHeadsUp(TileContext& ctx, DayService& day, const DayEvent& event, int lead, std::function<void()> seen,
                  std::function<void()> unseen);
} // namespace DayBoot

} // namespace vetra
