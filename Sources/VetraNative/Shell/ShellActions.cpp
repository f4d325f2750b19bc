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

void openSetup(const QString& focus) {
    if (ShellRequests::shared().askSetup(focus)) return;
    openTile(QStringLiteral("settings"));
}

void openTile(const QString& id) { emit ShellRequests::shared().tileWanted(id); }

void selectTile(TileContext& ctx, const QString& id) {
    ctx.selectTab(id, false, true, true);
}

void openMeeting(const QString& eventId) { emit ShellRequests::shared().meetingWanted(eventId); }

void replayWelcome() { emit ShellRequests::shared().welcomeWanted(); }

void replayTour() { emit ShellRequests::shared().tourWanted(); }

void preview(PillPreview::Setting setting) { emit ShellRequests::shared().previewWanted(setting); }

} // namespace vetra::ShellActions
