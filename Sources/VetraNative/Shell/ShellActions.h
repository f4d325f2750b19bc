#pragma once

#include "VetraCore/Notch/PillPreview.h"

#include <QObject>
#include <QString>

namespace vetra {

class TileContext;

// What the shell asks of whoever owns the notch, the panel and the setup window. The app's
// root owns one from its first moment, before the welcome and the setup window, and hands it
// to what asks: the tiles through their context, the setup pages through the setup model.
// A run connects what it answers to objects of its own, so the answers go with the run; with
// nothing connected an ask goes unanswered, and two of them hear none of each other's asks.
class ShellRequests : public QObject {
    Q_OBJECT
public:
    explicit ShellRequests(QObject* parent = nullptr);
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
    // Open the panel at a coding agent's session: its page on the agents screen.
    void sessionWanted(const QString& sessionId);
    // Show the first-run welcome again.
    void welcomeWanted();
    // Show the tour card on the pill.
    void tourWanted();
    // Play a setting's preview on the pill.
    void previewWanted(PillPreview::Setting setting);
};

// How any feature opens Setup, the panel or the tour without holding the application
// delegate: each ask goes through the `ShellRequests` it was handed. Without one (a view
// built outside the app) an ask goes unanswered, as it does with nothing connected.
namespace ShellActions {
// Opens Setup; when nothing answers, falls back to the settings tile in the panel.
void openSetup(ShellRequests* shell, const QString& focus);
// Opens the panel at a tile: its workspace screen with the tile selected, its chip and card
// scrolled in. Only the panel opens when the tile is not shown.
void openTile(ShellRequests* shell, const QString& id);
// What a run answers `tileWanted` with once its panel is opening: the panel model's
// select-tab hook of `ctx`, which looks the tile up among the shown ones and does nothing
// without it.
void selectTile(TileContext& ctx, const QString& id);
// Opens the panel at a meeting of the day.
void openMeeting(ShellRequests* shell, const QString& eventId);
// Opens the panel at a session's page on the agents screen.
void openSession(ShellRequests* shell, const QString& sessionId);
// Walks the user through the welcome again; nothing without a setup window.
void replayWelcome(ShellRequests* shell);
// Shows the tour on the pill; nothing without a notch.
void replayTour(ShellRequests* shell);
// Plays a setting's preview on the pill; nothing without a notch.
void preview(ShellRequests* shell, PillPreview::Setting setting);

} // namespace ShellActions
} // namespace vetra
