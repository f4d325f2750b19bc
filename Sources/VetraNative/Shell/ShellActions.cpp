#include "VetraNative/Shell/ShellActions.h"

#include "VetraCore/Panel/TileContext.h"

namespace vetra::ShellActions {

std::function<void(const QString&)> openSetupWindow;
std::function<void()> replayWelcomeHook;
std::function<void()> expandNotch;
std::function<void(const QString&)> openMeeting;
std::function<void()> showTour;
std::function<void(PillPreview::Setting)> previewSetting;

void openSetup(const QString& focus) {
    if (openSetupWindow) {
        openSetupWindow(focus);
        return;
    }
    openTile(QStringLiteral("settings"));
}

void openTile(const QString& id) {
    if (expandNotch) expandNotch();
    // The panel model's hook looks the tile up among the shown ones and does nothing
    // without it.
    if (auto& select = TileContext::shared().onSelectTab) select(id, false, true, true);
}

void replayTour() {
    if (showTour) showTour();
}

void preview(PillPreview::Setting setting) {
    if (previewSetting) previewSetting(setting);
}

} // namespace vetra::ShellActions
