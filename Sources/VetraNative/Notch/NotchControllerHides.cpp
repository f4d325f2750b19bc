#include "VetraNative/Notch/NotchController.h"

namespace vetra {

void NotchController::showSessions() {
    if (!island_) return;
    island_->setSessions(deps_.pillSessions ? deps_.pillSessions(sessions_) : sessions_);
}

void NotchController::sessionsChanged(const QList<LiveSession>& sessions) {
    sessions_ = sessions;
    showSessions();
    updateVetra();
    if (island_) island_->momentsAgents(sessions_);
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
