#include "VetraNative/Notch/NotchController.h"

namespace vetra {

void NotchController::showSessions() {
    if (!island_ || !deps_.sessions) return;
    const QList<LiveSession> all = deps_.sessions();
    island_->setSessions(deps_.pillSessions ? deps_.pillSessions(all) : all);
}

void NotchController::sessionsChanged() {
    showSessions();
    updateVetra();
    if (island_ && deps_.sessions) island_->momentsAgents(deps_.sessions());
}

void NotchController::hideAgent(const QString& id) {
    if (peekingId_ == QStringLiteral("icon")) {
        peekingId_.reset();
        if (has(IslandMode::peek)) toRest();
    }
    // The face leaves after its label has gone.
    deps_.timers->after(0.12, [this, id] {
        if (deps_.hideSession) deps_.hideSession(id);
    });
}

} // namespace vetra
