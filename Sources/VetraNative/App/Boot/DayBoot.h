#pragma once

#include "VetraNative/Live/IslandLiveService.h"

#include <functional>

namespace vetra {

class DayService;
struct DayEvent;
class TileContext;
class TimeChanges;
class Visibility;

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

// Puts a meeting's heads-up card on the notch through the context; `shown` runs once the card
// is on the pill (a card the open panel refuses is not shown, and is offered again later).
// The live line's watches: waking from sleep and the clock being set (its one timer counts
// only the time the machine was awake, so a meeting's lead that came during sleep would wait
// for it), and the screens coming back.
IslandLiveService::Sources watchLiveLine(IslandLiveService::Sources sources, Visibility& visibility,
                                         TimeChanges* changes);

// The live line recomputes whenever the day's view changes (a new gathering, an event added
// by hand).
void linkLiveLine(DayService& day, IslandLiveService& live);

void offerHeadsUp(TileContext& ctx, const DayEvent& event, int lead, std::function<void()> shown);
} // namespace DayBoot

} // namespace vetra
