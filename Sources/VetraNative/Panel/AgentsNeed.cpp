#include "VetraNative/Panel/AgentsNeed.h"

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
        const QList<LiveSession> shown = held ? HeldAsks::onSessions(list, held->held()) : list;
        target->setAgentsNeed(BarNeeds::agentsWaiting(shown));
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
