#pragma once

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The three screens of the panel, in the order of the screen toggle.
enum class PanelScreen { workspace, agents, bots };

QString rawValue(PanelScreen screen);
std::optional<PanelScreen> parsePanelScreen(const QString& raw);

// Which screen shows and, on the agents screen, which session it should open.
struct PanelScreenState {
    PanelScreen screen = PanelScreen::workspace;
    std::optional<QString> focus;

    bool operator==(const PanelScreenState&) const = default;
};

namespace PanelScreens {

// The state of a freshly started panel: the workspace, no focus.
PanelScreenState launchState();
// The screens the user can reach; the bots screen only while bots are offered.
QList<PanelScreen> shown(bool bots);
// The state itself when its screen can be reached, otherwise the launch state.
PanelScreenState settle(const PanelScreenState& state, bool bots);

} // namespace PanelScreens

} // namespace vetra
