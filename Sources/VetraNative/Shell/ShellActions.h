#pragma once

#include "VetraCore/Notch/PillPreview.h"

#include <QString>
#include <functional>

namespace vetra {

class Tile;

// Process-wide hooks through which any feature opens Setup, replays the welcome flow or
// the tour, without holding the application delegate. The start-up fills them; callers
// that run before that get the fallbacks below.
namespace ShellActions {

// Opens the Setup window's home with a focus (a page or row; empty means home).
extern std::function<void(const QString& focus)> openSetupWindow;
// Runs the welcome flow again.
extern std::function<void()> replayWelcomeHook;
// The notch's hooks, set while a notch controller exists: open the panel, and show the
// tour card.
extern std::function<void()> expandNotch;
extern std::function<void()> showTour;
// Opens the panel at a meeting of the day (the Today tile's row of that event).
extern std::function<void(const QString& eventId)> openMeeting;
// Plays a setting's preview on the pill; set while a notch controller exists.
extern std::function<void(PillPreview::Setting)> previewSetting;
// Finds a registered tile by id (the tile registry fills this).
extern std::function<Tile*(const QString& id)> tileLookup;
// Brings the panel rail to its workspace screen and scrolls a tile's chip and card in.
extern std::function<void()> requestWorkspace;
extern std::function<void(const QString& id)> revealTile;

// Opens Setup; without a Setup window, falls back to the settings tile in the panel.
void openSetup(const QString& focus);
// Shows the tour on the pill; nothing without a notch.
void replayTour();
// Plays a setting's preview on the pill; nothing without a notch.
void preview(PillPreview::Setting setting);

} // namespace ShellActions
} // namespace vetra
