#include "VetraNative/Home/HomeWiring.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/System/Visibility.h"

#include <QPointer>

namespace vetra {

namespace {
QString askId(const QString& proposalId) { return QStringLiteral("home-") + proposalId; }
} // namespace

HomeWiring::HomeWiring(HomeService& home, HomeCardModel& card, TileContext& ctx, Visibility* visibility,
                       Connections* hub)
    : home_(home), card_(card), ctx_(ctx), visibility_(visibility), connections_(hub) {}

HomeWiring::~HomeWiring() {
    wake_.cancel();
    hub_.cancel();
}

void HomeWiring::start() {
    TileContext* ctx = &ctx_;
    connect(&card_, &HomeCardModel::toastAsked, this, [ctx](const QString& text) { ctx->toast(text, 2.6); });
    connect(&card_, &HomeCardModel::happy, this, [ctx] {
        ctx->flash(Mood::happy, 900);
    });
    connect(&home_, &HomeService::pendingGrew, this, [this](const Proposal& p) {
        card_.pendingChanged();
        askOnNotch(p);
    });
    connect(&home_, &HomeService::changed, this, &HomeWiring::retractSettled);
    // A proposal the open panel kept off the notch asks once the panel closes, as a meeting's
    // heads-up does, while it is still pending; the tile shows it meanwhile.
    connect(&ctx_, &TileContext::panelOpenChanged, this, [this](bool open) {
        if (!open) askWaiting();
    });
    QPointer<HomeService> home(&home_);
    // The hub tells from any thread; the rebuild runs on the main thread.
    if (connections_) hub_ = connections_->onChange([home](const QList<ConnectionId>& ids) {
        if (!ids.contains(ConnectionId::home_assistant)) return;
        SerialQueue::onMain(QPointer<QObject>(home.data()), [home] {
            if (home) home->settingsChanged();
        });
    });
    if (visibility_) wake_ = visibility_->addWakeListener([home] {
        if (home) home->wake();
    });
}

void HomeWiring::askOnNotch(const Proposal& proposal) {
    const Proposal p = proposal;
    QPointer<HomeWiring> self(this);
    PeekAsk ask;
    ask.title = p.description;
    ask.sub = QStringLiteral("Home asks before it switches anything");
    ask.ms = 20000;
    ask.yes = QStringLiteral("Approve");
    ask.no = QStringLiteral("Deny");
    ask.approve = [self, p] {
        if (self) self->card_.approve(p);
    };
    ask.deny = [self, p] {
        if (self) self->card_.deny(p);
    };
    ask.dropped = [self, id = p.proposalId] {
        if (self) self->raised_.remove(id);
    };
    ask.id = askId(p.proposalId);
    ask.hold = true; // a change to the house is approved by holding, as mail actions are
    ask.tone = NoticeGlow::Tone::needsYou();
    ask.color = QStringLiteral("#F27BB5");
    if (ctx_.peekAsk(ask)) {
        waiting_.remove(p.proposalId);
        raised_.insert(p.proposalId);
    } else {
        waiting_.insert(p.proposalId);
    }
}

void HomeWiring::askWaiting() {
    if (waiting_.isEmpty()) return;
    // In the order the home holds them; each one asks again or waits again.
    for (const Proposal& p : QList<Proposal>(home_.pending()))
        if (waiting_.contains(p.proposalId) && !raised_.contains(p.proposalId)) askOnNotch(p);
}

void HomeWiring::retractSettled() {
    QSet<QString> waiting;
    for (const Proposal& p : home_.pending())
        waiting.insert(p.proposalId);
    // One settled or expired while it waited never asks.
    waiting_.intersect(waiting);
    for (const QString& id : QSet<QString>(raised_))
        if (!waiting.contains(id)) {
            raised_.remove(id);
            ctx_.retractAsk(askId(id));
        }
}

} // namespace vetra
