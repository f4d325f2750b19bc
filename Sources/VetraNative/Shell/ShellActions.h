#pragma once

#include "VetraCore/Notch/PillPreview.h"

#include <QObject>
#include <QString>

namespace vetra {

class TileContext;

// What the shell asks of whoever owns the notch, the panel and the setup window: one per
// process, as the shell is (the menu bar and the setup window outlive a run). A run connects
// what it answers to objects of its own, so the answers go with the run; with nothing
// connected an ask goes unanswered.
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
    // Open the panel at a tile.
    void tileWanted(const QString& id);
    // Open the panel at a meeting of the day (the Today tile's row of that event).
    void meetingWanted(const QString& eventId);
    // Show the first-run welcome again.
    void welcomeWanted();
    // Show the tour card on the pill.
    void tourWanted();
    // Play a setting's preview on the pill.
    void previewWanted(PillPreview::Setting setting);
};

// How any feature opens Setup, the panel or the tour without holding the application
// delegate: each ask goes through `ShellRequests`.
namespace ShellActions {
// Opens Setup; when nothing answers, falls back to the settings tile in the panel.
void openSetup(const QString& focus);
// Opens the panel at a tile: its workspace screen with the tile selected, its chip and card
// scrolled in. Only the panel opens when the tile is not shown.
void openTile(const QString& id);
// What a run answers `tileWanted` with once its panel is opening: the panel model's
// select-tab hook of `ctx`, which looks the tile up among the shown ones and does nothing
// without it.
void selectTile(TileContext& ctx, const QString& id);
// Opens the panel at a meeting of the day.
void openMeeting(const QString& eventId);
// Walks the user through the welcome again; nothing without a setup window.
void replayWelcome();
// Shows the tour on the pill; nothing without a notch.
void replayTour();
// Plays a setting's preview on the pill; nothing without a notch.
void preview(PillPreview::Setting setting);

} // namespace ShellActions
} // namespace vetra
