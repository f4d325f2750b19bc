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

// The kind of request that wants the panel.
enum class PanelEntry { toggle, tab, key, shortcut, tray, card, pet, bots };

namespace PanelScreens {

const QList<PanelScreen>& allCases();

// The state of a freshly started panel: the workspace, no focus.
PanelScreenState launchState();
// The screens the user can reach; the bots screen only while bots are offered.
QList<PanelScreen> shown(bool bots);
// The state itself when its screen can be reached, otherwise the launch state.
PanelScreenState settle(const PanelScreenState& state, bool bots);
// The next state for a request: `open` whether the panel was open when it came, `want` the
// screen a toggle asks for, `sessionId` the session a pet entry opens. A focus survives
// only on the agents screen; an unchanged target gives `state` itself. The bots screen is
// not checked against the offer here: the tile context settles what it stores.
PanelScreenState route(const PanelScreenState& state, PanelEntry entry, bool open,
                       std::optional<PanelScreen> want = std::nullopt,
                       const std::optional<QString>& sessionId = std::nullopt);
// The same screen without the focus, once the agents screen has taken it over.
PanelScreenState focusTaken(const PanelScreenState& state);

} // namespace PanelScreens

} // namespace vetra
