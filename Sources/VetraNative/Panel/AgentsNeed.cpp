#include "VetraNative/Panel/AgentsNeed.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraNative/Sessions/SessionStore.h"

#include <QPointer>

namespace vetra {

Subscription writeAgentsNeed(SessionStore& store, BarHooks& hooks) {
    QPointer<BarHooks> target(&hooks);
    target->setAgentsNeed(BarNeeds::agentsWaiting(store.sessions()));
    target->setAgentsWorking(BarNeeds::agentsWorking(store.sessions()));
    return store.addListener([target](const QList<LiveSession>& list) {
        if (!target) return;
        target->setAgentsNeed(BarNeeds::agentsWaiting(list));
        target->setAgentsWorking(BarNeeds::agentsWorking(list));
    });
}

} // namespace vetra
