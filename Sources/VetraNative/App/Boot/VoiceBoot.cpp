#include "VetraNative/App/Boot/VoiceBoot.h"

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/System/Visibility.h"

#include <QPointer>
#include <QSet>

namespace vetra::VoiceBoot {

void start() {
    wireMicButton();
    showSpaceHint();
    startNowPlaying();
    installAssistantHosts();
    wireHomeCard();
    wireHomeProposals();
    watchHomeConnection();
    watchWake();
    watchSleep();
    refreshHome();
}

// Seams: each fills in when its service joins the app.
void wireMicButton() {}
void showSpaceHint() {}
void startNowPlaying() {}
// The home's six tools join here, after the catalog's own: HomeTools::all() over
// HomeTools::host() (Home/HomeTools.h).
void installAssistantHosts() {}
void watchSleep() {}

HomeService& home() { return HomeService::shared(); }
HomeCardModel& homeCard() { return HomeCardModel::shared(); }

void wireHomeCard() {
    HomeCardModel& card = homeCard();
    card.toast = [](const QString& text) { TileContext::shared().toast(text, 2.6); };
    card.flashHappy = [] {
        auto& ctx = TileContext::shared();
        if (ctx.onFlash) ctx.onFlash(Mood::happy, 900);
    };
}

namespace {
// The notch asks raised for proposals, by proposal id: one leaves the notch once its proposal
// is settled anywhere (the tile, the assistant, an expiry, a rebuild).
QSet<QString>& raisedAsks() {
    static QSet<QString> ids;
    return ids;
}
QString askId(const QString& proposalId) { return QStringLiteral("home-") + proposalId; }
} // namespace

void askOnNotch(const Proposal& proposal) {
    auto& ctx = TileContext::shared();
    if (!ctx.onPeekAsk) return;
    const Proposal p = proposal;
    PeekAsk ask;
    ask.title = p.description;
    ask.sub = QStringLiteral("Home asks before it switches anything");
    ask.ms = 20000;
    ask.yes = QStringLiteral("Approve");
    ask.no = QStringLiteral("Deny");
    ask.approve = [p] { homeCard().approve(p); };
    ask.deny = [p] { homeCard().deny(p); };
    ask.dropped = [id = p.proposalId] { raisedAsks().remove(id); };
    ask.id = askId(p.proposalId);
    ask.hold = true; // a change to the house is approved by holding, as mail actions are
    ask.tone = NoticeGlow::Tone::needsYou();
    ask.color = QStringLiteral("#F27BB5");
    if (ctx.onPeekAsk(ask)) raisedAsks().insert(p.proposalId);
}

void wireHomeProposals() {
    HomeService& service = home();
    service.onPendingGrew = [](const Proposal& p) {
        homeCard().pendingChanged();
        askOnNotch(p);
    };
    QObject::connect(&service, &HomeService::changed, &service, [] {
        QSet<QString> waiting;
        for (const Proposal& p : home().pending())
            waiting.insert(p.proposalId);
        auto& ctx = TileContext::shared();
        for (const QString& id : QSet<QString>(raisedAsks()))
            if (!waiting.contains(id)) {
                raisedAsks().remove(id);
                if (ctx.onRetractAsk) ctx.onRetractAsk(askId(id));
            }
    });
}

void watchHomeConnection() {
    // The hub tells from any thread; the rebuild runs on the main thread.
    static Subscription listening = ConnectionsHub::shared().onChange([](const QList<ConnectionId>& ids) {
        if (!ids.contains(ConnectionId::home_assistant)) return;
        SerialQueue::onMain(QPointer<QObject>(&home()), [] { home().settingsChanged(); });
    });
}

void watchWake() {
    static Subscription listening = Visibility::shared().addWakeListener([] { home().wake(); });
}

void refreshHome() { home().refresh(); }

} // namespace vetra::VoiceBoot
