#include "VetraNative/App/AppServices.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/Boot/DayBoot.h"
#include "VetraNative/App/Boot/ShelfBoot.h"
#include "VetraNative/App/Boot/SystemBoot.h"
#include "VetraNative/App/Boot/VoiceBoot.h"
#include "VetraNative/App/Boot/WorkBoot.h"
#include "VetraNative/Approve/DuzaZedAsks.h"
#include "VetraNative/Calls/CallIcons.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Setup/Services/SetupSync.h"
#include "VetraNative/Support/URLSessionHTTP.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QImage>
#include <QPointer>

namespace vetra {

AppServices::Deps AppServices::forApp() {
    Deps d;
    d.ctx = &TileContext::shared();
    d.visibility = &Visibility::shared();
    // The empty layout when none is saved or it does not decode.
    d.tileLayout = VetraStore::shared().decode<TileLayout>(TileLayout::storeKey).value_or(TileLayout{});
    dayForApp(d);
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
    TileContext* ctx = d.ctx;
    peek.ask = [ctx](const PeekAsk& ask) { return ctx->onPeekAsk ? ctx->onPeekAsk(ask) : false; };
    peek.icon = [](const CallState& s) {
        const auto image = CallIcons::forCall(s);
        return image ? *image : QImage();
    };
    d.calls = CallWatch::forApp();
    d.approvals.ctx = ctx;
    // The bot asks start with the app's listener.
    d.approvals.startBotAsks = [] { DuzaZedAsks::shared().start(); };
    d.downloads = DownloadsWatcher::forApp();
    d.wellbeing = WellbeingService::forApp();
    d.weatherLocation = std::make_unique<GeoClueLocation>();
    d.weather = WeatherService::forApp(d.weatherLocation.get());
    d.github = GitHubService::forApp();
    d.store = &VetraStore::shared();
    return d;
}

void AppServices::dayForApp(Deps& d) {
    d.tasks = TaskStore::forApp();
    d.events = &EdsEventReader::shared();
    d.opener = &UrlOpener::desktop();
    d.gcalAuth = std::make_unique<GoogleGcalAuth>(ConnectionsHub::shared().google());
    d.day = [](AppServices& s) { return DayService::forApp(*s.events(), *s.reminders(), *s.gcalAuth()); };
    d.scheduler = [](AppServices& s) {
        SchedulerService::Deps deps = SchedulerService::forApp(*s.day(), s.tasks());
        // Focus holds the check-in prompt: a running focus or break, or the panel's focus switch.
        TileContext* ctx = s.ctx_;
        deps.focusMode = [ctx] {
            const auto* engine = TimeEngine::shared();
            return (engine && engine->state().focus.endsAt) || (ctx && ctx->focusMode());
        };
        return deps;
    };
}

AppServices::AppServices(Deps deps) : ctx_(deps.ctx), visibility_(deps.visibility) {
    tasks_ = std::make_unique<TaskStore>(std::move(deps.tasks));
    events_ = deps.events;
    if (events_) {
        TileContext* ctx = ctx_;
        reminders_ = std::make_unique<RemindersService>(
            *events_, [] { return Clock::now(); }, [ctx] { return ctx && ctx->panelOpen(); });
        reminders_->opener = deps.opener;
        gcalAuth_ = std::move(deps.gcalAuth);
        if (deps.day && gcalAuth_) {
            day_ = std::make_unique<DayService>(deps.day(*this));
            connectDay();
        }
    }
    if (deps.scheduler && day_) scheduler_ = std::make_unique<SchedulerService>(deps.scheduler(*this));
    calls_ = std::make_unique<CallWatch>(std::move(deps.calls));
    live_ = std::make_unique<IslandLiveService>();
    connectCalls();
    CallWatch* watch = calls_.get();
    if (!deps.callPeek.state) deps.callPeek.state = [watch] { return watch->state(); };
    callPeek_ = std::make_unique<CallPeek>(std::move(deps.callPeek));
    if (deps.sync) {
        sync_ = std::make_unique<SyncService>(std::move(*deps.sync));
        connectSync();
    }
    approvals_ = std::make_unique<ApprovalService>(std::move(deps.approvals));
    if (deps.downloads) downloads_ = std::make_unique<DownloadsWatcher>(std::move(*deps.downloads));
    wellbeing_ = std::make_unique<WellbeingService>(std::move(deps.wellbeing));
    weatherLocation_ = std::move(deps.weatherLocation);
    if (deps.weather) weather_ = std::make_unique<WeatherService>(std::move(*deps.weather));
    if (deps.github) github_ = std::make_unique<GitHubService>(std::move(*deps.github));
    if (deps.summary && deps.store)
        summary_ =
            std::make_unique<SummaryService>(SummaryService::Deps{deps.summary(*this), deps.store, ctx_});
    tiles_ = std::make_unique<TileRegistry>(*ctx_, std::move(deps.tileLayout));
}

AppServices::~AppServices() {
    tiles_.reset();
    summary_.reset();
    github_.reset();
    weather_.reset();
    weatherLocation_.reset();
    wellbeingUnlock_.cancel();
    wellbeingWake_.cancel();
    wellbeing_.reset();
    downloads_.reset();
    approvals_.reset();
    disconnectSync();
    sync_.reset();
    callPeek_.reset();
    live_.reset();
    calls_.reset();
    scheduler_.reset();
    day_.reset();
    gcalAuth_.reset();
    reminders_.reset();
    tasks_.reset();
}

void AppServices::start() {
    DayBoot::start(*this);
    WorkBoot::beginVaultAccess();
    WorkBoot::restoreNoteDrafts();
    startSync();
    WorkBoot::startMailService();
    WorkBoot::startNotesController();
    WorkBoot::startLocalMail();
    VoiceBoot::start(*tiles_, *tasks_, day_.get(), scheduler_.get());
    ShelfBoot::start();
    SystemBoot::start(downloads_.get(), *wellbeing_, *live_);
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

// A to-do added or ticked through the reminders shows in the day at once.
void AppServices::connectDay() {
    QPointer<DayService> day(day_.get());
    QObject::connect(reminders_.get(), &RemindersService::written, day_.get(), [day] {
        [](QPointer<DayService> d) -> QCoro::Task<> {
            if (d) co_await d->refresh(true);
        }(day);
    });
}

void AppServices::connectCalls() {
    IslandLiveService* live = live_.get();
    QObject::connect(calls_.get(), &CallWatch::changed, live, [live] { live->refresh(); });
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
