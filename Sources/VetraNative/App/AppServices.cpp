#include "VetraNative/App/AppServices.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/Boot/DayBoot.h"
#include "VetraNative/App/Boot/HomeBoot.h"
#include "VetraNative/App/Boot/MusicBoot.h"
#include "VetraNative/App/Boot/ShelfBoot.h"
#include "VetraNative/App/Boot/SystemBoot.h"
#include "VetraNative/App/Boot/VoiceBoot.h"
#include "VetraNative/App/Boot/WorkBoot.h"
#include "VetraNative/Calls/CallIcons.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Setup/Services/SetupSync.h"
#include "VetraNative/Support/URLSessionHTTP.h"
#include "VetraNative/System/Visibility.h"

#include <QImage>
#include <QPointer>

namespace vetra {

AppServices::Deps AppServices::forApp() {
    Deps d;
    d.ctx = &TileContext::shared();
    d.visibility = &Visibility::shared();
    // The empty layout when none is saved or it does not decode.
    d.tileLayout = VetraStore::shared().decode<TileLayout>(TileLayout::storeKey).value_or(TileLayout{});
    if (const auto address = SyncService::address()) {
        SyncService::Deps sync;
        sync.store = &VetraStore::shared();
        sync.http = &URLSessionHTTP::shared();
        sync.apiURL = *address;
        sync.host = SyncService::hostname();
        d.sync = std::move(sync);
    }
    CallPeek::Deps& peek = d.callPeek;
    // A headless run shows no call card; it opens no display for one.
    if (!Env::headless()) peek.windows = CallWindows::x11();
    peek.processes = CallProcesses::proc();
    peek.state = [] { return CallWatch::shared().state(); };
    TileContext* ctx = d.ctx;
    peek.ask = [ctx](const PeekAsk& ask) { return ctx->onPeekAsk ? ctx->onPeekAsk(ask) : false; };
    peek.icon = [](const CallState& s) {
        const auto image = CallIcons::forCall(s);
        return image ? *image : QImage();
    };
    d.approvals.ctx = ctx;
    d.botAsks = DuzaZedAsks::forApp();
    d.downloads = DownloadsWatcher::forApp();
    d.wellbeing = WellbeingService::forApp();
    d.weatherLocation = std::make_unique<GeoClueLocation>();
    d.weather = WeatherService::forApp(d.weatherLocation.get());
    d.github = GitHubService::forApp();
    d.music = MusicBoot::player();
    d.mediaPlayers = MusicBoot::players();
    d.nowPlaying = MusicBoot::nowPlaying();
    d.home = HomeService::forApp();
    d.store = &VetraStore::shared();
    return d;
}

AppServices::AppServices(Deps deps) : ctx_(deps.ctx), visibility_(deps.visibility), sessions_(std::move(deps.sessions)) {
    callPeek_ = std::make_unique<CallPeek>(std::move(deps.callPeek));
    if (deps.sync) {
        sync_ = std::make_unique<SyncService>(std::move(*deps.sync));
        connectSync();
    }
    if (deps.botAsks) {
        botAsks_ = std::make_unique<DuzaZedAsks>(std::move(*deps.botAsks));
        QPointer<DuzaZedAsks> asks(botAsks_.get());
        // The bot asks start with the app's listener, and with the bots feature's switch.
        deps.approvals.startBotAsks = [asks] {
            if (asks) asks->start();
        };
        if (ctx_)
            ctx_->botAsks = [asks](bool on) {
                if (!asks) return;
                if (on) asks->start();
                else asks->stop();
            };
    }
    approvals_ = std::make_unique<ApprovalService>(std::move(deps.approvals));
    if (deps.downloads) downloads_ = std::make_unique<DownloadsWatcher>(std::move(*deps.downloads));
    wellbeing_ = std::make_unique<WellbeingService>(std::move(deps.wellbeing));
    weatherLocation_ = std::move(deps.weatherLocation);
    if (deps.weather) weather_ = std::make_unique<WeatherService>(std::move(*deps.weather));
    if (deps.github) github_ = std::make_unique<GitHubService>(std::move(*deps.github));
    mediaPlayers_ = std::move(deps.mediaPlayers);
    if (deps.music) music_ = std::make_unique<MusicService>(std::move(*deps.music));
    if (deps.nowPlaying) {
        NowPlayingService::Deps& nowPlaying = *deps.nowPlaying;
        if (mediaPlayers_) nowPlaying.players = mediaPlayers_.get();
        if (music_) {
            nowPlaying.app = music_.get();
            nowPlaying.appPlaying = &music_->announced();
        }
        nowPlaying_ = std::make_unique<NowPlayingService>(std::move(nowPlaying));
    }
    if (deps.home) {
        VetraStore* homeStore = deps.home->store;
        home_ = std::make_unique<HomeService>(std::move(*deps.home));
        if (homeStore) homeCard_ = HomeCardModel::make(*home_, *homeStore);
        if (homeCard_ && ctx_) homeWiring_ = std::make_unique<HomeWiring>(*home_, *homeCard_, *ctx_, visibility_);
    }
    if (deps.summary && deps.store)
        summary_ =
            std::make_unique<SummaryService>(SummaryService::Deps{deps.summary(*this), deps.store, ctx_});
    tiles_ = std::make_unique<TileRegistry>(*ctx_, std::move(deps.tileLayout));
}

AppServices::~AppServices() {
    tiles_.reset();
    voiceSleep_.cancel();
    voice_.reset();
    summary_.reset();
    homeWiring_.reset();
    homeCard_.reset();
    home_.reset();
    musicFilter_.cancel();
    nowPlaying_.reset();
    music_.reset();
    mediaPlayers_.reset();
    github_.reset();
    weather_.reset();
    weatherLocation_.reset();
    wellbeingUnlock_.cancel();
    wellbeingWake_.cancel();
    wellbeing_.reset();
    downloads_.reset();
    approvals_.reset();
    if (botAsks_ && ctx_) ctx_->botAsks = nullptr;
    botAsks_.reset();
    disconnectSync();
    sync_.reset();
    callPeek_.reset();
}

void AppServices::start() {
    DayBoot::start();
    WorkBoot::beginVaultAccess();
    WorkBoot::restoreNoteDrafts();
    startSync();
    WorkBoot::startMailService();
    WorkBoot::startNotesController();
    WorkBoot::startLocalMail();
    voice_ = VoiceBoot::start(*tiles_);
    if (nowPlaying_ && music_) musicFilter_ = MusicBoot::start(*nowPlaying_, *music_);
    VoiceBoot::installAssistantHosts(*voice_, *tiles_, sessions_, nowPlaying_.get(), music_.get(), home_.get());
    if (homeWiring_) homeWiring_->start();
    if (visibility_) voiceSleep_ = VoiceBoot::watchSleep(*voice_, *visibility_);
    if (home_) home_->refresh();
    ShelfBoot::start();
    SystemBoot::start(downloads_.get(), *wellbeing_);
    // A headless run leaves the nudges unstarted, so nothing brings the user back to them.
    if (!Env::headless()) connectWellbeing();
    if (github_) github_->start();
    if (weather_) weather_->start();
    // The summary hears finished downloads after the handler the downloads' start set, which
    // keeps running first.
    if (summary_) summary_->start();
}

void AppServices::startSync() {
    if (sync_) sync_->start();
}

// With a sync server set, a pass after every wake and at panel openings (at most one each
// 30 s); the task and note stores never call it: it hears their store writes.
void AppServices::connectSync() {
    SyncService* sync = sync_.get();
    if (visibility_) syncWake_ = visibility_->addWakeListener([sync] { sync->trigger(); });
    if (ctx_)
        QObject::connect(ctx_, &TileContext::panelOpenChanged, sync, [sync](bool open) {
            if (open) sync->panelOpened();
        });
    // The capability report reads how sync stands, and its "Try now" runs a pass.
    SetupSync::state = [sync](const QString& apiUrl) {
        const SyncStatus status = sync->status();
        return Truth::SyncSignal{apiUrl, status.lastSuccessAt, qint64(status.pendingCount), status.lastError};
    };
    // The report's page keeps a copy of this for a run it starts later.
    QPointer<SyncService> alive(sync);
    SetupSync::syncNow = [alive]() -> QCoro::Task<> {
        if (alive) co_await alive->syncNow();
    };
}

void AppServices::connectWellbeing() {
    if (!visibility_) return;
    WellbeingService* wellbeing = wellbeing_.get();
    wellbeingWake_ = visibility_->addWakeListener([wellbeing] { wellbeing->back(); });
    screensWereOn_ = visibility_->state().screensOn;
    wellbeingUnlock_ = visibility_->addListener([this, wellbeing] {
        const bool on = visibility_->state().screensOn;
        if (on && !screensWereOn_) wellbeing->back();
        screensWereOn_ = on;
    });
}

void AppServices::disconnectSync() {
    if (!sync_) return;
    SetupSync::state = nullptr;
    SetupSync::syncNow = nullptr;
    syncWake_.cancel();
}

} // namespace vetra
