#include "VetraNative/Shell/ShellActions.h"

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"

namespace vetra::ShellActions {

std::function<void(const QString&)> openSetupWindow;
std::function<void()> replayWelcomeHook;
std::function<void()> expandNotch;
std::function<void(const QString&)> openMeeting;
std::function<void()> showTour;
std::function<void(PillPreview::Setting)> previewSetting;
std::function<Tile*(const QString&)> tileLookup;
std::function<void()> requestWorkspace;
std::function<void(const QString&)> revealTile;

void openSetup(const QString& focus) {
    if (openSetupWindow) {
        openSetupWindow(focus);
        return;
    }
    if (expandNotch) expandNotch();
    const QString settings = QStringLiteral("settings");
    Tile* tile = tileLookup ? tileLookup(settings) : nullptr;
    if (!tile) return;
    if (requestWorkspace) requestWorkspace();
    auto& ctx = TileContext::shared();
    if (ctx.activeTab() != settings) {
        ctx.setActiveTab(settings);
        tile->selected(ctx);
    }
    if (revealTile) revealTile(settings);
}

void replayTour() {
    if (showTour) showTour();
}

void preview(PillPreview::Setting setting) {
    if (previewSetting) previewSetting(setting);
}

} // namespace vetra::ShellActions
