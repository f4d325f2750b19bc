#include "VetraCore/Panel/PanelScreen.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<PanelScreen> kScreens[] = {
    {PanelScreen::workspace, "workspace"}, {PanelScreen::agents, "agents"}, {PanelScreen::bots, "bots"}};
} // namespace

QString rawValue(PanelScreen screen) { return rawText(kScreens, screen); }
std::optional<PanelScreen> parsePanelScreen(const QString& raw) { return parseText(kScreens, raw); }

namespace PanelScreens {

const QList<PanelScreen>& allCases() {
    static const QList<PanelScreen> all{PanelScreen::workspace, PanelScreen::agents, PanelScreen::bots};
    return all;
}

PanelScreenState launchState() { return PanelScreenState{PanelScreen::workspace, std::nullopt}; }

QList<PanelScreen> shown(bool bots) {
    if (bots) return {PanelScreen::workspace, PanelScreen::agents, PanelScreen::bots};
    return {PanelScreen::workspace, PanelScreen::agents};
}

PanelScreenState settle(const PanelScreenState& state, bool bots) {
    return shown(bots).contains(state.screen) ? state : launchState();
}

PanelScreenState route(const PanelScreenState& state, PanelEntry entry, bool open, std::optional<PanelScreen> want,
                       const std::optional<QString>& sessionId) {
    const auto flip = state.screen == PanelScreen::agents ? PanelScreen::workspace : PanelScreen::agents;
    PanelScreen screen = state.screen;
    std::optional<QString> focus;
    switch (entry) {
    case PanelEntry::toggle:
        screen = want.value_or(state.screen);
        break;
    case PanelEntry::tab:
        screen = PanelScreen::workspace;
        break;
    case PanelEntry::key:
        screen = flip;
        break;
    case PanelEntry::shortcut:
        screen = open ? flip : PanelScreen::agents;
        break;
    case PanelEntry::tray:
    case PanelEntry::card:
        screen = PanelScreen::agents;
        break;
    case PanelEntry::pet:
        screen = PanelScreen::agents;
        if (sessionId && !sessionId->isEmpty()) focus = sessionId;
        break;
    case PanelEntry::bots:
        screen = PanelScreen::bots;
        break;
    }
    if (screen != PanelScreen::agents) focus.reset();
    PanelScreenState next{screen, focus};
    return next == state ? state : next;
}

PanelScreenState focusTaken(const PanelScreenState& state) { return PanelScreenState{state.screen, std::nullopt}; }

} // namespace PanelScreens

} // namespace vetra
