#include "VetraNative/Panel/AgentsNeed.h"

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Sessions/HeldAsks.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Sessions/SessionStore.h"

#include <QPointer>

namespace vetra {

Subscription writeAgentsNeed(SessionStore& store, BarHooks& hooks, ApprovalService* approvals) {
    QPointer<BarHooks> target(&hooks);
    QPointer<SessionStore> from(&store);
    QPointer<ApprovalService> held(approvals);
    const auto write = [target, held](const QList<LiveSession>& list) {
        if (!target) return;
        const QList<HeldAsk> asks = held ? held->held() : QList<HeldAsk>();
        const QList<LiveSession> shown = HeldAsks::onSessions(list, asks);
        // Each ask counts, a session's and one no session owns alike, as the screen shows them.
        target->setAgentsNeed(HeldAsks::waiting(list, asks, [](const LiveSession& s) { return SessionLook::needsYou(s); }));
        target->setAgentsWorking(BarNeeds::agentsWorking(shown));
    };
    write(store.sessions());
    Subscription listening = store.addListener(write);
    if (!approvals) return listening;
    const QMetaObject::Connection asks = QObject::connect(approvals, &ApprovalService::queueChanged, approvals, [write, from] {
        if (from) write(from->sessions());
    });
    return Subscription([listening, asks]() mutable {
        listening.cancel();
        QObject::disconnect(asks);
    });
}

} // namespace vetra
