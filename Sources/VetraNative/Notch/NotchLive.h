#pragma once

#include "VetraCore/Notch/Desktops.h"
#include "VetraCore/Notch/PillPlacement.h"

namespace vetra {

class CallWatch;
class IslandLiveService;
class IslandView;
class NotchClock;
class NotchController;

// The running notch as the settings pages change it: the island takes a new style, width,
// placement or dance switch at once, the controller re-decides hiding over full screen and on
// the chosen desktops, the clock and the calls are read again. Every call does nothing while
// no notch exists (a headless run, or before the notch window is built). Main thread only.
namespace NotchLive {

// Installed where the app builds the notch window; a rebuilt window installs its new island.
// The live line and the call watcher are the run's, which the call settings reach; the
// clock is the start-up's, which the clock setting starts again.
void install(IslandView* island, NotchController* controller, IslandLiveService* live = nullptr,
             CallWatch* calls = nullptr, NotchClock* clock = nullptr);
bool installed();

void setStyle(NotchStyle style);
void setWidth(PillWidth width);
void setPlacement(const PillPlacement& placement);
void setDances(bool on);
void awaySettings(bool hideOverFullscreen, bool hideWhileSharing);
void desktopsChanged();
// The displays and their desktops, and the display the pill is on; none without a notch.
QList<Desktops::Display> displays();
std::optional<QString> notchDisplay();
// The "notchClock" switch changed: the pill's clock paints now and follows it.
void clockChanged();
// The call settings changed: the calls are read again and the live line recomputed.
void callsChanged();

} // namespace NotchLive
} // namespace vetra
