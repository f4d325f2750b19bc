#include "VetraNative/Bots/BotsWiring.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/BuildServices.h"
#include "VetraNative/Bots/BotsHub.h"

#include <QPointer>

namespace vetra::BotsWiring {

namespace {

// A free coroutine: the hub is looked at again after the wait, and one that has gone with its
// start of the app answers as a failed test.
QCoro::Task<TestResult> checkHub(QPointer<BotsHub> hub) {
    if (!hub) co_return TestResult::fail(QStringLiteral("Grok Bot could not be checked."));
    co_return co_await hub->check();
}

} // namespace

void start(BotsHub& hub, BarHooks& bar, Connections& connections) {
    QPointer<BotsHub> owned(&hub);
    connections.installProbe(ConnectionId::grok_bot, [owned] { return checkHub(owned); });
    BuildServices::setHas(BuildService::bots, true);
    // The control bar's Bots segment counts the bots that need the user.
    QObject::connect(&hub, &BotsHub::changed, &bar,
                     [&hub, &bar] { bar.setBotsNeed(int(Bots::countNeedsYou(hub.rows()))); });
}

} // namespace vetra::BotsWiring
