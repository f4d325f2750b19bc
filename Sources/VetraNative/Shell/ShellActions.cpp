#include "VetraNative/Shell/ShellActions.h"

#include "VetraCore/Panel/TileContext.h"

#include <QMetaMethod>

namespace vetra {

ShellRequests::ShellRequests(QObject* parent) : QObject(parent) {}

bool ShellRequests::answered() const { return isSignalConnected(QMetaMethod::fromSignal(&ShellRequests::setupWanted)); }

bool ShellRequests::askSetup(const QString& focus) {
    if (!answered()) return false;
    emit setupWanted(focus);
    return true;
}

} // namespace vetra

namespace vetra::ShellActions {

void openSetup(ShellRequests* shell, const QString& focus) {
    if (shell && shell->askSetup(focus)) return;
    openTile(shell, QStringLiteral("settings"));
}

void openTile(ShellRequests* shell, const QString& id) {
    if (shell) emit shell->tileWanted(id);
}

void selectTile(TileContext& ctx, const QString& id) {
    ctx.selectTab(id, false, true, true);
}

void openMeeting(ShellRequests* shell, const QString& eventId) {
    if (shell) emit shell->meetingWanted(eventId);
}

void openSession(ShellRequests* shell, const QString& sessionId) {
    if (shell) emit shell->sessionWanted(sessionId);
}

void replayWelcome(ShellRequests* shell) {
    if (shell) emit shell->welcomeWanted();
}

void replayTour(ShellRequests* shell) {
    if (shell) emit shell->tourWanted();
}

void preview(ShellRequests* shell, PillPreview::Setting setting) {
    if (shell) emit shell->previewWanted(setting);
}

} // namespace vetra::ShellActions
