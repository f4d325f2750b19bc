#pragma once

#include "VetraCore/Notch/PillPreview.h"

#include <QObject>
#include <QString>
#include <functional>

namespace vetra {

// What the shell asks of whoever owns the setup window: one per process, as the shell is.
// The app's start-up connects it to the setup window it owns; the connection goes with the
// start-up, and with nothing connected the ask goes unanswered.
class ShellRequests : public QObject {
    Q_OBJECT
public:
    static ShellRequests& shared();
    // Whether anything answers `setupWanted`.
    bool answered() const;
    // Asks for the Setup window's home with a focus (a page or row; empty means home);
    // false when nothing answers.
    bool askSetup(const QString& focus);

signals:
    void setupWanted(const QString& focus);
};

// Process-wide hooks through which any feature opens Setup or replays the tour, without
// holding the application delegate. The start-up fills them; callers that run before that
// get the fallbacks below.
namespace ShellActions {
// The notch's hooks, set while a notch controller exists: open the panel, and show the
// tour card.
extern std::function<void()> expandNotch;
extern std::function<void()> showTour;
// Opens the panel at a meeting of the day (the Today tile's row of that event).
extern std::function<void(const QString& eventId)> openMeeting;
// Plays a setting's preview on the pill; set while a notch controller exists.
extern std::function<void(PillPreview::Setting)> previewSetting;
// Opens Setup through `ShellRequests`; when nothing answers there, falls back to the settings
// tile in the panel.
void openSetup(const QString& focus);
// Opens the panel at a tile: its workspace screen with the tile selected, its chip and card
// scrolled in, through the panel's select-tab hook. Only the panel opens when the tile is
// not shown.
void openTile(const QString& id);
// Shows the tour on the pill; nothing without a notch.
void replayTour();
// Plays a setting's preview on the pill; nothing without a notch.
void preview(PillPreview::Setting setting);

} // namespace ShellActions
} // namespace vetra
