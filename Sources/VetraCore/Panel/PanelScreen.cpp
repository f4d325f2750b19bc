#include "VetraCore/Panel/PanelScreen.h"

namespace vetra {

QString rawValue(PanelScreen screen) {
    switch (screen) {
    case PanelScreen::workspace:
        return QStringLiteral("workspace");
    case PanelScreen::agents:
        return QStringLiteral("agents");
    case PanelScreen::bots:
        return QStringLiteral("bots");
    }
    return {};
}

std::optional<PanelScreen> parsePanelScreen(const QString& raw) {
    for (PanelScreen s : {PanelScreen::workspace, PanelScreen::agents, PanelScreen::bots})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

namespace PanelScreens {

PanelScreenState launchState() { return PanelScreenState{PanelScreen::workspace, std::nullopt}; }

QList<PanelScreen> shown(bool bots) {
    if (bots) return {PanelScreen::workspace, PanelScreen::agents, PanelScreen::bots};
    return {PanelScreen::workspace, PanelScreen::agents};
}

PanelScreenState settle(const PanelScreenState& state, bool bots) {
    return shown(bots).contains(state.screen) ? state : launchState();
}

} // namespace PanelScreens

} // namespace vetra
