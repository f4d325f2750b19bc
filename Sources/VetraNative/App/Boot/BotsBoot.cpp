#include "VetraNative/App/Boot/BotsBoot.h"

#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/BuildServices.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Setup/SetupModel.h"

namespace vetra::BotsBoot {

void start() {
    BotsHub& hub = BotsHub::shared();
    ConnectionsHub::shared().installProbe(ConnectionId::grok_bot, [] { return BotsHub::shared().check(); });
    SetupModel::shared().hooks.grokFact = [] { return BotsHub::shared().fact(); };
    BuildServices::setHas(BuildService::bots, true);
    // The control bar's Bots segment counts the bots that need the user.
    QObject::connect(&hub, &BotsHub::changed, &hub,
                     [&hub] { BarHooks::shared().setBotsNeed(int(Bots::countNeedsYou(hub.rows()))); });
}

} // namespace vetra::BotsBoot
