#include "VetraNative/Shell/ShellActions.h"

#include "VetraCore/Panel/TileContext.h"

#include <QMetaMethod>

namespace vetra {

ShellRequests& ShellRequests::shared() {
    static auto* requests = new ShellRequests();
    return *requests;
}

bool ShellRequests::answered() const { return isSignalConnected(QMetaMethod::fromSignal(&ShellRequests::setupWanted)); }

bool ShellRequests::askSetup(const QString& focus) {
    if (!answered()) return false;
    emit setupWanted(focus);
    return true;
}

} // namespace vetra

namespace vetra::ShellActions {

std::function<void()> expandNotch;
std::function<void(const QString&)> openMeeting;
std::function<void()> showTour;
std::function<void(PillPreview::Setting)> previewSetting;

void openSetup(const QString& focus) {
    if (ShellRequests::shared().askSetup(focus)) return;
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
