#include "VetraNative/Bots/BotsWiring.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/BuildServices.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Bots/BotsHub.h"

#include <QPointer>
#include <memory>

namespace vetra::BotsWiring {

namespace {

// A free coroutine: the hub is looked at again after the wait, and one that has gone with its
// start of the app answers as a failed test.
QCoro::Task<TestResult> checkHub(QPointer<BotsHub> hub) {
    if (!hub) co_return TestResult::fail(QStringLiteral("Grok Bot could not be checked."));
    co_return co_await hub->check();
}

} // namespace

void watchWhileOpen(BotsHub& hub, TileContext& panel) {
    QPointer<BotsHub> owned(&hub);
    QPointer<TileContext> offer(&panel);
    auto watching = std::make_shared<bool>(false);
    const auto follow = [owned, offer, watching] {
        const bool want = owned && offer && offer->panelOpen() && offer->showBots();
        if (!owned || want == *watching) return;
        *watching = want;
        owned->watch(want);
    };
    QObject::connect(&panel, &TileContext::panelOpenChanged, &hub, follow);
    QObject::connect(&panel, &TileContext::showBotsChanged, &hub, follow);
    follow();
}

void start(BotsHub& hub, BarHooks& bar, Connections& connections, TileContext* offer) {
    QPointer<BotsHub> owned(&hub);
    connections.installProbe(ConnectionId::grok_bot, [owned] { return checkHub(owned); });
    BuildServices::setHas(BuildService::bots, true);
    // The control bar's Bots segment and the assistant count the bots that need the user; with
    // the bots switched off no bot is offered, so none is counted as waiting.
    QPointer<TileContext> panel(offer);
    const auto count = [owned, panel, &bar] {
        const bool shown = !panel || panel->showBots();
        bar.setBotsNeed(owned && shown ? int(Bots::countNeedsYou(owned->rows())) : 0);
    };
    QObject::connect(&hub, &BotsHub::changed, &bar, count);
    if (offer) QObject::connect(offer, &TileContext::showBotsChanged, &bar, count);
    count();
    if (offer) watchWhileOpen(hub, *offer);
}

} // namespace vetra::BotsWiring
