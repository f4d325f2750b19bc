#include "VetraNative/App/AppServices.h"
#include "VetraNative/App/AppServicesDeps.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/BuildServices.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/Boot/DayBoot.h"
#include "VetraNative/App/Boot/SystemBoot.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Approve/DuzaZedAsks.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/BotsWiring.h"
#include "VetraNative/Home/HomeWiring.h"
#include "VetraNative/Calls/CallIcons.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Mascot/PlainPet.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/MusicWiring.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Setup/Services/SetupSync.h"
#include "VetraNative/Platform/DesktopFocus.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/Platform/UPower.h"
#include "VetraNative/Sessions/NotchHideStore.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Setup/HookQuestion.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraNative/Support/SaveWatch.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/System/AudioLevels.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Usage/UsageWiring.h"
#include "VetraNative/Voice/VoiceWiring.h"

#include <QImage>
#include <QPointer>

namespace vetra {

AppServices::Deps::Deps() = default;
AppServices::Deps::~Deps() = default;
AppServices::Deps::Deps(Deps&&) noexcept = default;
AppServices::Deps& AppServices::Deps::operator=(Deps&&) noexcept = default;

namespace {

// The posters' pulse over the system audio's levels, which it listens to on screen only, and
// neither in low-power mode nor while recording what plays is refused (as the desktop's
// permissions read it).
MusicPulse::Deps musicPulseForApp(AudioAccess& audio) {
    MusicPulse::Deps deps;
    deps.audio = &AudioLevels::shared();
    deps.mayTap = !Env::offscreen();
    deps.lowPower = [] { return Visibility::shared().state().lowPower; };
    // The poster follows what plays only when recording it is allowed.
    deps.audioDenied = [seen = QPointer<AudioAccess>(&audio)] { return seen && seen->deniesCapture(); };
    return deps;
}

} // namespace

struct AppServices::ShelfDesktop {
    ShelfHub::Desktop parts;
};

AppServices::First::First() = default;
AppServices::First::~First() = default;
AppServices::First::First(First&&) noexcept = default;
AppServices::First& AppServices::First::operator=(First&&) noexcept = default;

AppServices::First AppServices::firstForApp(TileContext& ctx) {
    First f;
    f.bar = std::make_unique<BarHooks>();
    f.sessions = std::make_unique<SessionStore>();
    // The approval hook is added only after the user's yes to its question.
    ApproveSetup::Deps approve = ApproveSetup::systemDeps();
    approve.confirm = &HookQuestion::ask;
    f.approveSetup = std::make_unique<ApproveSetup>(std::move(approve));
    f.connections = &ConnectionsHub::forApp;
    f.bots = [c = &ctx](Connections* hub) { return hub ? BotsHub::forApp(*c, *hub) : nullptr; };
    f.shell = std::make_unique<ShellRequests>();
    f.panel = &ctx;
    return f;
}

AppServices::Deps AppServices::forApp(TileContext& ctx, Connections& hub) {
    Deps d;
    d.ctx = &ctx;
    d.visibility = &Visibility::shared();
    d.timeChanges = &TimeChanges::shared();
    d.ownTime = TimeEngine::makeForApp();
    d.permissions = Permissions::forDesktop();
    // The empty layout when none is saved or it does not decode.
    d.tileLayout = VetraStore::shared().decode<TileLayout>(TileLayout::storeKey).value_or(TileLayout{});
    dayForApp(d, hub);
    if (const auto address = SyncService::address()) {
        SyncService::Deps sync;
        sync.store = &VetraStore::shared();
        sync.http = &NetworkHTTP::shared();
        sync.apiURL = *address;
        sync.host = SyncService::hostname();
        d.sync = std::move(sync);
    }
    CallPeek::Deps& peek = d.callPeek;
    // A headless run shows no call card; it opens no display for one.
    if (!Env::headless()) peek.windows = CallWindows::x11();
    peek.processes = CallProcesses::proc();
    peek.ask = [ctx = &ctx](const PeekAsk& ask) { return ctx->peekAsk(ask); };
    peek.icon = [](const CallState& s) {
        const auto image = CallIcons::forCall(s);
        return image ? *image : QImage();
    };
    d.calls = CallWatch::forApp();
    d.clock = NotchClock::forApp(ctx);
    d.approvals.ctx = &ctx;
    d.approvals.leadImage = &PlainPet::cardLead;
    d.botAsks = DuzaZedAsks::forApp(hub);
    d.power = UPowerSupply::desktop();
    d.devices = DevicesService::forApp();
    d.focus = LinuxDesktopFocus::desktop();
    // A headless run follows no sound server.
    if (!Env::headless()) d.headphones = HeadphoneWatcher::forApp();
    d.downloads = DownloadsWatcher::forApp();
    d.wellbeing = WellbeingService::forApp(ctx);
    d.weatherLocation = std::make_unique<GeoClueLocation>();
    d.weather = WeatherService::forApp(d.weatherLocation.get(), ctx);
    d.github = GitHubService::forApp(ctx, hub);
    Deps::Notes& notes = d.notes.emplace();
    notes.store = &VetraStore::shared();
    notes.vault = [h = &hub](VaultAccess& access) { return NotesVault::app(*h, access); };
    notes.controller = NotesController::forApp(ctx, hub);
    d.mail = MailService::forApp(hub);
    Deps::LocalMail& localMail = d.localMail.emplace();
    localMail.index = makeNotmuchIndex();
    localMail.store = &VetraStore::shared();
    localMail.opener = &UrlOpener::desktop();
    localMail.deps.awake = [] { return Visibility::shared().state().screensOn; };
    d.shelfDesktop = ShelfHub::desktop();
    d.shelf = ShelfHub::forApp(d.shelfDesktop, ctx);
    d.usage = UsageService::Paths::current();
    d.music = MusicWiring::player(ctx);
    d.mediaPlayers = MusicWiring::players();
    d.nowPlaying = MusicWiring::nowPlaying();
    d.musicPulse = musicPulseForApp(d.permissions->audio());
    d.home = HomeService::forApp(hub);
    d.store = &VetraStore::shared();
    return d;
}

void AppServices::dayForApp(Deps& d, Connections& hub) {
    d.tasks = TaskStore::forApp();
    d.events = &EdsEventReader::shared();
    d.opener = &UrlOpener::desktop();
    d.gcalAuth = std::make_unique<GoogleGcalAuth>(hub.google());
    d.day = [h = &hub](AppServices& s) {
        return DayService::forApp(*s.events(), *s.reminders(), *s.gcalAuth(), s.context(), *h);
    };
    d.scheduler = [](AppServices& s) {
        SchedulerService::Deps deps = SchedulerService::forApp(*s.day(), s.tasks());
        // Focus holds the check-in prompt: a running focus or break, or the panel's focus switch.
        TileContext* ctx = s.ctx_;
        QPointer<TimeEngine> engine(s.time());
        deps.focusMode = [ctx, engine] {
            return (engine && engine->state().focus.endsAt) || (ctx && ctx->focusMode());
        };
        return deps;
    };
}

AppServices::AppServices(First first)
    : makeConnections_(std::move(first.connections)), bar_(std::move(first.bar)), sessionStore_(std::move(first.sessions)),
      approveSetup_(std::move(first.approveSetup)), makeBots_(std::move(first.bots)), panel_(first.panel),
      shell_(std::move(first.shell)) {}

AppServices::AppServices(Deps deps) : AppServices(First{}) { build(std::move(deps)); }

void AppServices::startConnections() {
    if (connections_ || !makeConnections_) return;
    connections_ = makeConnections_();
}

void AppServices::startBots() {
    if (bots_ || !makeBots_) return;
    bots_ = makeBots_(connections_.get());
    if (bots_ && bar_ && connections_) BotsWiring::start(*bots_, *bar_, *connections_, panel_);
}

void AppServices::build(Deps deps) {
    if (built()) return;
    ctx_ = deps.ctx;
    visibility_ = deps.visibility;
    store_ = deps.store;
    time_ = deps.ownTime ? deps.ownTime.get() : deps.time;
    ownTime_ = std::move(deps.ownTime);
    // A save that does not go in (a full disk) is said once where the user is, and saved again
    // until room returns: the store's and the time state's alike.
    if (ctx_) {
        saves_ = std::make_unique<SaveWatch>(SaveWatch::forPanel(*ctx_));
        if (store_) saves_->watch(*store_);
        if (time_) time_->reportSavesTo(saves_.get());
    }
    permissions_ = std::move(deps.permissions);
    // The panel's views say what can play aloud and what can hear by the permissions' reading
    // of the sound server, the one What is real's music row reads.
    if (permissions_ && ctx_)
        QObject::connect(permissions_.get(), &Permissions::statesChanged, ctx_,
                         [p = permissions_.get(), ctx = ctx_] { ctx->setSoundServer(p->soundServer()); });
    sessions_ = std::move(deps.sessions);
    if (deps.store) hides_ = std::make_unique<NotchHideStore>(*deps.store);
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
    // The pill's live line reads the time engine, the day and the call built before it, and
    // follows the run's wakes and screens and the desktop's clock changes.
    IslandLiveService::Sources line = DayBoot::liveSources(day_.get(), *calls_, time_);
    if (visibility_) line = DayBoot::watchLiveLine(std::move(line), *visibility_, deps.timeChanges);
    live_ = std::make_unique<IslandLiveService>(std::move(line));
    connectBarFocus();
    connectCalls();
    if (!deps.clock.bar) deps.clock.bar = bar_.get();
    clock_ = std::make_unique<NotchClock>(std::move(deps.clock));
    chime_ = std::make_unique<RingChimePlayer>(std::move(deps.chime));
    CallWatch* watch = calls_.get();
    if (!deps.callPeek.state) deps.callPeek.state = [watch] { return watch->state(); };
    callPeek_ = std::make_unique<CallPeek>(std::move(deps.callPeek));
    if (deps.sync) {
        sync_ = std::make_unique<SyncService>(std::move(*deps.sync));
        connectSync();
    }
    if (deps.botAsks) {
        // The bot asks and the approval listener ask on the run's panel unless given another.
        if (!deps.botAsks->ctx) deps.botAsks->ctx = ctx_;
        botAsks_ = std::make_unique<DuzaZedAsks>(std::move(*deps.botAsks));
        QPointer<DuzaZedAsks> asks(botAsks_.get());
        // The bot asks start with the app's listener, and with the bots feature's switch.
        deps.approvals.startBotAsks = [asks] {
            if (asks) asks->start();
        };
        if (ctx_)
            QObject::connect(ctx_, &TileContext::showBotsChanged, botAsks_.get(), [asks](bool on) {
                if (on) asks->start();
                else asks->stop();
            });
    }
    if (!deps.approvals.ctx) deps.approvals.ctx = ctx_;
    approvals_ = std::make_unique<ApprovalService>(std::move(deps.approvals));
    power_ = std::make_unique<PowerService>(std::move(deps.power));
    devices_ = std::make_unique<DevicesService>(std::move(deps.devices));
    focus_ = std::make_unique<FocusService>(std::move(deps.focus));
    headphones_ = std::make_unique<HeadphoneWatcher>(std::move(deps.headphones));
    connectSystem();
    if (deps.downloads) downloads_ = std::make_unique<DownloadsWatcher>(std::move(*deps.downloads));
    {
        // The nudges wait while the screens are off and while a focus or break run of the time
        // engine counts down; the eyes countdown stands on the pill's live line while nothing
        // else holds it.
        WellbeingService::Deps& nudges = deps.wellbeing;
        if (!nudges.screenUnavailable && visibility_)
            nudges.screenUnavailable = [seen = visibility_] { return !seen->state().screensOn; };
        if (!nudges.timeFocusRunning && time_)
            nudges.timeFocusRunning = [time = QPointer<TimeEngine>(time_)] {
                return time && TimeTool::focusRunning(time->state());
            };
        if (!nudges.paintCountdown) {
            QPointer<IslandLiveService> line(live_.get());
            nudges.liveLineTaken = [line] { return line && line->taken(); };
            nudges.paintCountdown = [line](std::optional<int> left) {
                if (line) line->lend(left ? std::optional(WellbeingService::countdownLine(*left)) : std::nullopt);
            };
        }
    }
    wellbeing_ = std::make_unique<WellbeingService>(std::move(deps.wellbeing));
    weatherLocation_ = std::move(deps.weatherLocation);
    if (deps.weather) {
        // A wake reads the weather again; the run's visibility tells of wakes.
        if (!deps.weather->visibility) deps.weather->visibility = visibility_;
        weather_ = std::make_unique<WeatherService>(std::move(*deps.weather));
    }
    if (deps.github) github_ = std::make_unique<GitHubService>(std::move(*deps.github));
    if (deps.notes) {
        Deps::Notes& notes = *deps.notes;
        vaultAccess_ = std::make_unique<VaultAccess>(*notes.store);
        noteDrafts_ = std::make_unique<NoteDrafts>(*notes.store, notes.vault(*vaultAccess_));
        notes.controller.vault = notes.vault(*vaultAccess_);
        notes.controller.drafts = noteDrafts_.get();
        notes.controller.saves = saves_.get();
        notes_ = std::make_unique<NotesController>(std::move(notes.controller));
    }
    if (deps.mail) mail_ = MailService::create(std::move(*deps.mail));
    if (deps.localMail && ctx_)
        localMail_ = std::make_unique<LocalMailService>(std::move(deps.localMail->index), *deps.localMail->store, *ctx_,
                                                        *deps.localMail->opener, std::move(deps.localMail->deps));
    if (deps.shelf) {
        shelfDesktop_ = std::make_unique<ShelfDesktop>(ShelfDesktop{std::move(deps.shelfDesktop)});
        // A copied or pinned video link plays in the run's own player, built after the hub.
        if (!deps.shelf->playLink && deps.music)
            deps.shelf->playLink = [this](const YouTubeLink& link) {
                if (music_) music_->playLink(link.videoId, QStringLiteral("YouTube"), link.start);
            };
        if (!deps.shelf->showPlayer && deps.music)
            deps.shelf->showPlayer = [this] { ShellActions::openTile(shell_.get(), QStringLiteral("music")); };
        shelf_ = std::make_unique<ShelfHub>(std::move(*deps.shelf));
    }
    if (deps.usage && deps.store) {
        UsageWiring::Meters meters = UsageWiring::build(*deps.store, *ctx_, std::move(*deps.usage), connections_.get());
        usage_ = std::move(meters.claude);
        codexUsage_ = std::move(meters.codex);
    }
    mediaPlayers_ = std::move(deps.mediaPlayers);
    if (deps.music) music_ = std::make_unique<MusicService>(std::move(*deps.music));
    if (deps.nowPlaying) {
        NowPlayingService::Deps& nowPlaying = *deps.nowPlaying;
        if (mediaPlayers_) nowPlaying.players = mediaPlayers_.get();
        if (!nowPlaying.bar) nowPlaying.bar = bar_.get();
        if (music_) {
            nowPlaying.app = music_.get();
            nowPlaying.appPlaying = &music_->announced();
        }
        nowPlaying_ = std::make_unique<NowPlayingService>(std::move(nowPlaying));
    }
    musicPulse_ = std::make_unique<MusicPulse>(std::move(deps.musicPulse));
    if (deps.home) {
        VetraStore* homeStore = deps.home->store;
        home_ = std::make_unique<HomeService>(std::move(*deps.home));
        if (homeStore) homeCard_ = HomeCardModel::make(*home_, *homeStore);
        if (homeCard_ && ctx_) homeWiring_ = std::make_unique<HomeWiring>(*home_, *homeCard_, *ctx_, visibility_, connections_.get());
    }
    if (deps.summary && deps.store)
        summary_ =
            std::make_unique<SummaryService>(SummaryService::Deps{deps.summary(*this), deps.store, ctx_});
    tiles_ = std::make_unique<TileRegistry>(*ctx_, std::move(deps.tileLayout));
}

AppServices::~AppServices() {
    setup_.reset();
    tiles_.reset();
    voiceSleep_.cancel();
    voice_.reset();
    summary_.reset();
    homeWiring_.reset();
    homeCard_.reset();
    home_.reset();
    musicFilter_.cancel();
    musicPulse_.reset();
    nowPlaying_.reset();
    music_.reset();
    mediaPlayers_.reset();
    codexUsage_.reset();
    usage_.reset();
    shelf_.reset();
    shelfDesktop_.reset();
    localMail_.reset();
    mail_.reset();
    notes_.reset();
    noteDrafts_.reset();
    vaultAccess_.reset();
    github_.reset();
    weather_.reset();
    weatherLocation_.reset();
    wellbeingUnlock_.cancel();
    wellbeingWake_.cancel();
    wellbeing_.reset();
    downloads_.reset();
    headphones_.reset();
    focus_.reset();
    devices_.reset();
    power_.reset();
    approvals_.reset();
    botAsks_.reset();
    disconnectSync();
    sync_.reset();
    callPeek_.reset();
    chime_.reset();
    clock_.reset();
    live_.reset();
    calls_.reset();
    scheduler_.reset();
    day_.reset();
    gcalAuth_.reset();
    reminders_.reset();
    tasks_.reset();
    hides_.reset();
    permissions_.reset();
    ownTime_.reset();
    // After the time engine, whose last write at its end may still be told to it.
    saves_.reset();
    bots_.reset();
    bar_.reset();
    approveSetup_.reset();
    sessionStore_.reset();
}

void AppServices::start() {
    DayBoot::start(*this);
    if (noteDrafts_) noteDrafts_->restore();
    startSync();
    if (mail_) mail_->start();
    if (notes_) notes_->start();
    // The local mail card reads the user's notmuch index.
    if (localMail_) localMail_->start();
    VoiceWiring::Services spoken;
    spoken.ctx = &context();
    spoken.tiles = &tiles();
    spoken.tasks = &tasks();
    spoken.bar = bar_.get();
    spoken.day = day();
    spoken.scheduler = scheduler();
    spoken.time = time();
    spoken.noteDrafts = noteDrafts();
    spoken.mail = mail();
    spoken.bots = bots();
    spoken.connections = connections();
    spoken.usage = usage();
    spoken.nowPlaying = nowPlaying();
    spoken.music = music();
    spoken.home = home();
    spoken.sessions = sessions();
    voice_ = VoiceWiring::start(spoken);
    if (nowPlaying_ && music_) musicFilter_ = MusicWiring::start(*nowPlaying_, bar_.get());
    // The bar's microphone holds this run's assistant and its music button drives this run's
    // player: each shows only when its end is there.
    BuildServices::setHas(BuildService::voice, bar_ != nullptr);
    BuildServices::setHas(BuildService::music, bar_ && nowPlaying_ && music_);
    if (homeWiring_) homeWiring_->start();
    if (visibility_) voiceSleep_ = VoiceWiring::watchSleep(*voice_, *visibility_);
    if (home_) home_->refresh();
    if (shelf_) shelf_->clipboard().start();
    SystemBoot::start(*this);
    // A headless run leaves the nudges unstarted, so nothing brings the user back to them.
    if (!Env::headless()) connectWellbeing();
    if (github_) github_->start();
    // The weather's first reading (time zone, place, cached forecast) waits for the pill's
    // first frame: nothing shows it before the panel opens.
    if (weather_) FirstFrame::after(weather_.get(), [weather = weather_.get()] { weather->start(); });
    if (summary_) summary_->start();
    setup_ = std::make_unique<SetupModel>(setupDepsOf(*this));
}

SetupModel::Deps setupDepsOf(const AppServices& s) {
    SetupModel::Deps d;
    d.permissions = s.permissions();
    d.tiles = s.built() ? &s.tiles() : nullptr;
    d.wellbeing = s.built() ? &s.wellbeing() : nullptr;
    d.shelf = s.shelf();
    d.usage = s.usage();
    d.codexUsage = s.codexUsage();
    d.sync = s.sync();
    d.scheduler = s.scheduler();
    d.nowPlaying = s.nowPlaying();
    d.home = s.home();
    d.github = s.github();
    d.voice = s.voice();
    d.approveSetup = s.approveSetup();
    d.bots = s.bots();
    d.sessions = s.sessionStore();
    d.day = s.day();
    d.shell = s.shell();
    d.connections = s.connections();
    d.store = s.store();
    return d;
}

void AppServices::startSync() {
    if (sync_) sync_->start();
}

void AppServices::startUsage(SessionStore& sessions) {
    UsageWiring::start(usage_.get(), codexUsage_.get(), sessions);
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

void AppServices::connectBarFocus() {
    // The bar shows its focus button only over a run that can start a focus.
    BuildServices::setHas(BuildService::focus, bar_ && time_);
    if (!bar_) return;
    IslandLiveService* live = live_.get();
    BarHooks* bar = bar_.get();
    QObject::connect(bar, &BarHooks::focusToggleAsked, live, [live] { live->focusToggle(); });
    QObject::connect(live, &IslandLiveService::barFocus, bar, [bar](const BarFocus& focus) {
        bar->setFocusClock(focus.focusClock);
        bar->setFocusClockShape(focus.focusClockShape);
        bar->setFocusRunning(focus.focusRunning);
        bar->setFocusMinutesLeft(focus.focusMinutesLeft);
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

void AppServices::connectSystem() {
    TileContext* ctx = ctx_;
    const auto peek = [ctx](const QString& title, const QString& sub, double ms) {
        if (ctx) ctx->peek(title, sub, ms);
    };
    QObject::connect(power_.get(), &PowerService::powerEvent, power_.get(),
                     [peek](const PowerEvent& event, const PowerReading& reading) {
                         const auto [title, sub] = PowerRules::peek(event, reading);
                         peek(title, sub, 4000);
                     });
}

void AppServices::disconnectSync() {
    if (!sync_) return;
    syncWake_.cancel();
}

} // namespace vetra
