#include "VetraNative/Approve/DuzaZedAsks.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Bots/BotsFolderWatch.h"
#include "VetraNative/Bots/DuzaZedApp.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>

#include <limits>

namespace vetra {

namespace {

QCoro::Task<std::optional<BotsSnapshot>> asksSnapshot(std::shared_ptr<BotsService> service,
                                                      QPointer<DuzaZedAsks> self,
                                                      std::function<void(double)> noteExpiry) {
    auto pending = service->snapshot();
    std::optional<BotsSnapshot> s = co_await std::move(pending);
    if (self && noteExpiry) noteExpiry(service->nextExpiry());
    co_return s;
}

} // namespace

DuzaZedAsks::DuzaZedAsks(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), expiry_(std::numeric_limits<double>::infinity()) {
    Q_ASSERT(deps_.ctx);
    if (deps_.home.isEmpty()) deps_.home = QDir::homePath();
    if (deps_.dataHome.isEmpty()) deps_.dataHome = DuzaZedApp::dataHome();
    if (!deps_.appFolder) deps_.appFolder = &DuzaZedApp::defaultFolder;
    if (!deps_.open) deps_.open = &DuzaZedApp::open;
    if (!deps_.watch) deps_.watch = &BotsFolderWatch::watch;
    if (!deps_.now) deps_.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
}

DuzaZedAsks::~DuzaZedAsks() { stop(); }

DuzaZedAsks::Deps DuzaZedAsks::forApp(Connections& hub) {
    Deps d;
    d.appFolder = [h = &hub] { return DuzaZedApp::folder(*h); };
    // The same bridge file as the panel's bots.
    d.setting = [h = &hub] { return DuzaZedApp::bridgeSetting(*h); };
    return d;
}

void DuzaZedAsks::start() {
    if (live_ || !deps_.ctx->showBots()) return;
    const QString app = deps_.appFolder();
    BotsService::Env env =
        BotsService::Env::live(deps_.home, deps_.dataHome, app, deps_.setting, deps_.open, deps_.now);
    if (!env.grokInstalled()) return;
    service_ = std::make_shared<BotsService>(GrokScanner(GrokScanner::storeFolder(app)), env,
                                             QStringLiteral("vetra.bots.asks"));
    BotsLive::Deps d;
    std::shared_ptr<BotsService> service = service_;
    QPointer<DuzaZedAsks> self(this);
    d.folders = [service] { return service->folders(); };
    d.snapshot = [service, self] {
        return asksSnapshot(service, self, [self](double at) {
            if (self) self->expiry_ = at;
        });
    };
    d.expiry = [self] { return self ? self->expiry_ : std::numeric_limits<double>::infinity(); };
    d.watch = deps_.watch;
    d.now = deps_.now;
    live_ = new BotsLive(std::move(d), this);
    live_->want(this, true);
}

void DuzaZedAsks::stop() {
    if (live_) {
        live_->want(this, false);
        live_->deleteLater();
        live_ = nullptr;
    }
    service_.reset();
    seen_.reset();
}

void DuzaZedAsks::send(const BotsSnapshot& snapshot) {
    const BotAsks::Fresh fresh = BotAsks::fresh(snapshot.bots, seen_, deps_.now());
    seen_ = fresh.seen;
    for (const BotAsks::Ask& ask : fresh.peek)
        show(ask);
}

void DuzaZedAsks::show(const BotAsks::Ask& ask) {
    const QString detail = BotAsks::detail(ask.text);
    // The card keeps the service it was raised with, so Open still works after a stop.
    std::shared_ptr<BotsService> service = service_;
    const QString agentId = ask.agentId;
    const auto openBot = [service, agentId] {
        if (!service) return;
        [](std::shared_ptr<BotsService> s, QString id) -> QCoro::Task<> {
            auto pending = s->openBot(id);
            co_await std::move(pending);
        }(service, agentId);
    };
    PeekAsk card;
    card.title = ask.name + QStringLiteral(" in Grok Bot asks you");
    card.sub = detail;
    card.ms = cardMs;
    card.yes = QStringLiteral("Open");
    card.no = QStringLiteral("Dismiss");
    card.approve = openBot;
    card.deny = [] {};
    card.urgent = false;
    card.id = QStringLiteral("duzazed-") + ask.botId;
    card.other = openBot;
    card.tone = NoticeGlow::Tone::needsYou();
    card.color = QStringLiteral("#F27BB5");
    card.escapable = false;
    TileContext& ctx = *deps_.ctx;
    if (ctx.peekAsk(card)) return;
    ctx.toast(ask.name + QStringLiteral(" in Grok Bot asks you: ") + detail, 5);
}

} // namespace vetra
