#include "VetraNative/App/AppDelegate.h"
#include "VetraCore/Store/DiagnosticsLog.h"
#include "VetraCore/Support/Failures.h"
#include "VetraCore/Support/HourCycle.h"

#include "VetraNative/Notch/NotchKeyboard.h"
#include "VetraNative/Platform/KeyboardFocus.h"

#include <QDateTime>

#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/BuildServices.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/StoreMigrations.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/App/AppServicesDeps.h"
#include "VetraNative/App/AppTiles.h"
#include "VetraNative/App/KeyMenu.h"
#include "VetraNative/App/SignalQuit.h"
#include "VetraNative/Calls/CallPeek.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Connections/SecretServiceSlot.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchCallHost.h"
#include "VetraNative/Notch/NotchIsland.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Platform/CompositorWatch.h"
#include "VetraNative/Platform/DefaultColormaps.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Platform/WindowManagerWatch.h"
#include "VetraNative/Notch/NotchClock.h"
#include "VetraNative/Notch/NotchLive.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Notch/NotchScreenWatch.h"
#include "VetraNative/Mascot/PlainPet.h"
#include "VetraNative/Mascot/VetraMoments.h"
#include "VetraNative/Notch/NotchSwitches.h"
#include "VetraNative/Notch/NotchWiring.h"
#include "VetraNative/Notch/PanelMemory.h"
#include "VetraNative/Support/GiveBack.h"
#include "VetraNative/Music/NowPlaying.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Notch/WingMusicBars.h"
#include "VetraNative/Notch/ShelfPeekCard.h"
#include "VetraNative/Notch/WingMascot.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/BotsWiring.h"
#include "VetraNative/Shelf/ShelfWiring.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Notch/ShelfPreview.h"
#include "VetraNative/Platform/FilePreviewer.h"
#include "VetraNative/Summary/SummaryAppSources.h"
#include "VetraNative/Usage/Views/UsageAgentsCard.h"
#include "VetraNative/Platform/DesktopNotifications.h"
#include "VetraNative/Presence/PresenceController.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraNative/Theme/WidgetLook.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Time/RingChimePlayer.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/Panel/AgentsNeed.h"
#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/PanelWheelRouter.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Notch/NotchCardPanel.h"
#include "VetraNative/Sessions/NotchHideStore.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Connections/AgentCLI.h"
#include "VetraNative/Setup/HookQuestion.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Sessions/SessionWatcher.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Shell/HotKeys.h"
#include "VetraNative/Shell/MenuBar.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Shell/Updater.h"
#include "VetraNative/Shell/Installation.h"
#include "VetraNative/Shell/LoginItem.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Terminal/TerminalOpener.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Platform/PortalAppearance.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QTimer>
#include <QPointer>
#include <QScreen>

namespace vetra {

// The panel's sizes for the screen it opens on. Linux screens have no camera housing, so the
// control bar lays out for no cutout and the wide wings of a screen without a notch, in the
// panel's real width.
void writePanelGeometry(PanelModel& model, const NotchMetrics& metrics) {
    model.setCutoutWidth(metrics.hasNotch && metrics.cutoutWidth != 0 ? metrics.cutoutWidth : 0);
    model.setWingWidth(metrics.hasNotch ? 60 : 100);
    model.setBarHeight(metrics.menuBarHeight);
    model.setPanelWidth(NotchLayout::panelSize(metrics).first);
}

namespace {
// The panel's context over the settings' bots offer, which is saved when switched.
std::unique_ptr<TileContext> appContext() {
    auto ctx = std::make_unique<TileContext>(AppSettings().showBots());
    QObject::connect(ctx.get(), &TileContext::showBotsChanged, ctx.get(),
                     [](bool on) { AppSettings().setShowBots(on); });
    return ctx;
}
} // namespace

AppDelegate::AppDelegate()
    : log_(std::make_unique<DiagnosticsLog>(DiagnosticsLog::defaultPath(), nullptr)),
      logSink_(Failures::install([log = log_.get()](const QString& line) { log->add(line); })), ctx_(appContext()), updater_(std::make_unique<Updater>()),
      root_(std::make_unique<AppServices>(AppServices::firstForApp(*ctx_))) {
    // The tiles and their views ask through the panel's context for what the shell answers.
    ctx_->shell = root_->shell();
    // The hidden panel's views are the largest part of the start the user does not see, about
    // a tenth of its processor time: they wait (`hiddenPanelWait`, 5 s) until the start has
    // settled (the pill's fade-in, its hello wave, the services' first reads), so the busy
    // seconds of a login carry only what shows. A panel wanted sooner is built as it opens.
    panelBuild_.setSingleShot(true);
    panelBuild_.setInterval(hiddenPanelWait);
    connect(&panelBuild_, &QTimer::timeout, this, &AppDelegate::buildHiddenPanel);
    // What the hidden panel's views drew as they were built (a poster's baked artwork, the
    // painting thread's buffers) waits for an open that may be hours away; a panel opened
    // first keeps it. The start also ran across far more of the program's and the libraries'
    // code than the pill at rest runs; the give-back lets those pages go too, and what the
    // pill uses comes back from the file cache at its next touch.
    startGiveBack_.setSingleShot(true);
    startGiveBack_.setInterval(5000);
    connect(&startGiveBack_, &QTimer::timeout, this, [this] {
        if (!ctx().panelOpen()) PanelMemory::giveBack();
    });
    sessionTerminal = [](const LiveSession& session, const std::optional<LiveSession>& fresh,
                         std::optional<HostKind> preferred) {
        return TerminalOpener().open(session.id, session.agent, session.cwd, fresh, preferred).text;
    };
}


AppDelegate::~AppDelegate() {
    forgetWatcher();
    // Torn down in dependency order, listeners first: the presence controller and the cards
    // hear the notch and the window's visibility, so they go before either, and the window
    // is no longer watched when it goes (its hiding would tell listeners that are gone).
    delete presence_;
    presence_ = nullptr;
    delete cards_;
    cards_ = nullptr;
    Visibility::shared().watch(nullptr);
    if (services()) root_->live().setIsland({});
    // An ask for a terminal made during the teardown opens none.
    if (panelModel_) disconnect(panelModel_, &PanelModel::terminalAsked, this, nullptr);
    // The controller lets its keys go before the island it drives; the call card's host goes
    // first, so a card left on screen reaches no controller.
    callHost_.reset();
    // A backward swipe takes the panel back only while the notch is there.
    wheel_.reset();
    delete notch_;
    notch_ = nullptr;
    islandAdapter_.reset();
    // The tiles outlive this start-up; their leases are kept no more.
    if (ctx().keyboard == keyboard_.get()) ctx().keyboard = nullptr;
    // The window owns the island, which owns the panel it hosts.
    if (notchPanel_) panelView_ = nullptr;
    delete notchPanel_;
    delete panelView_;
    rail_.reset();
    // Before the rail hooks it tells of its going.
    delete panelModel_;
    panelModel_ = nullptr;
    keyboard_.reset();
    picker_.reset();
    quickLook_.reset();
    previewer_.reset();
    shelf_.reset();
    // The setup window reads the services' setup model; it goes before them.
    setupWindow_.reset();
    // The feature services go last, once nothing of the notch can reach them, and the first
    // part after them.
    pillSessions_.cancel();
    agentsNeed_.cancel();
    ctx().shell = nullptr;
    root_.reset();
}

AppServices* AppDelegate::services() const { return root_->built() ? root_.get() : nullptr; }

SessionStore& AppDelegate::sessions() const { return *root_->sessionStore(); }

ApproveSetup& AppDelegate::approveSetup() const { return *root_->approveSetup(); }

BarHooks& AppDelegate::barHooks() const { return *root_->bar(); }

BotsHub* AppDelegate::bots() const { return root_->bots(); }

TimeEngine* AppDelegate::timeEngine() const { return services() ? root_->time() : nullptr; }

NotchHideStore* AppDelegate::hides() const { return services() ? root_->hides() : nullptr; }

void AppDelegate::applicationDidFinishLaunching() {
    // Most of the code the start runs up to the pill's first frame runs once: the libraries' own
    // start, the loader's walk of the program, the pill's first layout. Its pages go first
    // once that frame is out, before the rest of the start (the keyring's first read, the
    // menus and cards, the hidden panel's views) brings back only what it runs, so the start's
    // resident memory never holds both.
    FirstFrame::after(this, [] { GiveBack::loadedPages(); });
    // Before the first window: every one made from here on takes the screen's colormap.
    DefaultColormaps::install();
    followDesktop();
    installKeyMenu();
    installAgentProbes();
    startBotsHook();
    runStoreMigrations();
    startTheme();
    // Every control the keys move to shows it, in every window the app makes.
    FocusRing::follow();
    settleAndLaunch();
}

void AppDelegate::followDesktop() {
    if (Env::offscreen() || Env::headless() || !X11Connection::shared()->available()) return;
    QPointer<AppDelegate> self(this);
    // A compositor that starts or quits while the app runs: the windows that stay (the notch
    // window, the cards under it, an open welcome, an open clipboard picker) are made again,
    // see-through for one, shaped and opaque without; the others are made for the desktop as
    // it is each time they show.
    compositor_ = std::make_unique<CompositorWatch>();
    connect(compositor_.get(), &CompositorWatch::changed, this, [self] {
        if (!self) return;
        if (QScreen* screen = NotchScreen::screen(); screen && self->notchPanel_) self->buildNotchWindow(screen);
        if (self->cards_) self->cards_->remakeWindow();
        if (self->setupWindow_) self->setupWindow_->remakeWindow();
        // An open clipboard picker stands over the pill's new window, as it stood over the old.
        if (self->picker_) self->picker_->remakeWindow();
    });
    compositor_->start();
    // A window manager that replaces another is shown the app's windows again: one shown
    // while the old manager quit (the notch window made again when the old one's compositor
    // went) sent its map request to the manager that was leaving.
    managers_ = std::make_unique<WindowManagerWatch>();
    connect(managers_.get(), &WindowManagerWatch::replaced, this, [] { TopWindows::shared().replacedManager(); });
    managers_->start();
}

void AppDelegate::installKeyMenu() { keyActions_ = KeyMenu::actions(this); }

void AppDelegate::installAgentProbes() {
    // The root's connections hub is made here: the vault, the keyring loads and the Google
    // sign-in start; the agent tools' tests are installed on it and the login shell's PATH is
    // read off the main thread.
    root_->startConnections();
    AgentCLI::install(*root_->connections());
}

void AppDelegate::startBotsHook() { root_->startBots(); }

void AppDelegate::registerFonts() { Theme::registerFonts(); }

void AppDelegate::runStoreMigrations() {
    const QStringList applied = StoreMigrations::run(VetraStore::shared());
    if (!applied.isEmpty()) VLOG(QStringLiteral("store migrations: ") + applied.join(QStringLiteral("; ")));
}

void AppDelegate::startTheme() {
    auto& theme = ThemeController::shared();
    auto settings = [] { return AppSettings(VetraStore::shared()); };
    theme.load = [settings] { return settings().theme(); };
    theme.save = [settings](ThemePref value) { settings().setTheme(value); };
    theme.loadStyle = [settings] { return settings().themeStyle(); };
    theme.saveStyle = [settings](ThemeStyle value) { settings().setThemeStyle(value); };
    theme.loadMascot = [settings] { return settings().mascot(); };
    theme.saveMascot = [settings](MascotMode value) { settings().setMascot(value); };
    // The skin in force is always og and the glass look always off, whatever is stored.
    theme.loadSkin = [] { return Skin::og; };
    theme.saveSkin = [settings](Skin value) { settings().setSkin(value); };
    theme.loadGlass = [] { return false; };
    theme.saveGlass = [settings](bool value) { settings().setLiquidGlass(value); };
    theme.reduceMotionSetting = [settings] {
        return settings().motion().reduceMotion == MotionSettings::ReduceMotion::on;
    };
    theme.setAppearanceSource(&desktopAppearance());
    theme.start();
}

void AppDelegate::settleAndLaunch() {
    settleInstallation();
    startUpdater();
    welcomeThenLaunch();
}

void AppDelegate::settleInstallation() {
    const Installation::Layout& here = Installation::current();
    if (!here.installed) {
        VLOG(QStringLiteral("install: running from ") + here.folder);
        return;
    }
    VLOG(QStringLiteral("install: installed in ") + here.prefix);
    // A copy run from a build folder never takes these over from the installed one.
    LoginItem::refresh(VetraStore::shared(), LoginItem::defaultPlace());
    root_->approveSetup()->repair();
}

void AppDelegate::startUpdater() { updater_->start(); }

void AppDelegate::welcomeThenLaunch() {
    onboardedBefore_ = AppSettings(VetraStore::shared()).firstRunSeen();
    // Opening Setup from a tile, the menu or the notch reaches the setup window while this
    // start lives.
    connect(root_->shell(), &ShellRequests::setupWanted, this, [this](const QString& focus) {
        if (setupWindow_) setupWindow_->openHome(focus);
    });
    connect(root_->shell(), &ShellRequests::welcomeWanted, this, [this] {
        if (setupWindow_) setupWindow_->ensureOnboarding(true);
    });
    // The run's services come before the welcome: its rows read the very day, speech model
    // and settings the setup rows, the report of what is real and the tiles read afterwards,
    // all of them in the setup model from its first moment.
    startServices();
    // The first widgets (the welcome's or the pill's) are the first to draw text: the wait for
    // fontconfig's load on its worker comes here, once the services have come up beside it.
    registerFonts();
    // The desktop's permissions and the day's first reading of the calendar store start once
    // the first window (the welcome or the pill) has painted, whose processors they would
    // share; the welcome's rows take them in place, and on later runs the report of what is
    // real and the settings tile read them too.
    if (!Env::headless() && !Env::offscreen()) {
        QPointer<Permissions> permissions(&root_->setup()->permissions());
        FirstFrame::after(permissions, [permissions] {
            if (permissions) permissions->refresh();
        });
    }
    if (Env::headless() || Env::offscreen() || Env::flag(QStringLiteral("VETRA_NO_WELCOME"))) return launch();
    // Runs launch once: when the welcome hands off to the notch, or when its window closes
    // first, or at once when the first run was already seen.
    QPointer<AppDelegate> self(this);
    const auto once = std::make_shared<bool>(false);
    const auto launchOnce = [self, once] {
        if (*once || !self) return;
        *once = true;
        self->launch();
    };
    connect(setupWindow_.get(), &SetupWindow::handedOff, this, [self, launchOnce] {
        if (self && !self->launched_) self->welcomeHandedOff_ = true;
        launchOnce();
    });
    setupWindow_->ensureOnboarding(false, launchOnce);
}

void AppDelegate::launch() {
    if (launched_) return;
    launched_ = true;
    startServices();
    registerTiles();
    if (!Env::headless()) buildNotch();
    // On a screen the pill's first frame goes out before the rest of the start: the menus,
    // the shortcuts, the cards, the approvals and the sessions come up on the turn after it.
    // Each acts on the pill or shows over it later; none is part of its first picture.
    if (notchPanel_ && notchPanel_->isVisible() && !Env::offscreen()) FirstFrame::after(this, [this] { finishLaunch(); });
    else finishLaunch();
}

void AppDelegate::finishLaunch() {
    // The start's workers end once the pill is up, whether or not their work was asked for.
    WingMascot::settle();
    HourCycle::settle();
    WidgetLook::followToolTips();
    installMenus();
    startShortcuts();
    showFirstLaunchCards();
    startPresence();
    startApprovals();
    checkTimeEngine();
    startUsage();
    startSessionStore();
    // The launched line tells scripts and tests the app is up: a SIGTERM sent on reading it
    // must already end the app cleanly, so the handler comes first.
    installSignalQuit();
    up_ = true;
    logLaunched();
}

void AppDelegate::startServices() {
    if (services()) return;
    // The run's time engine comes with its services, before the tiles and the live line read
    // it; it is checked (and its deadline armed) once the presence controller can show what
    // rings.
    startBootStarters();
}

void AppDelegate::startBootStarters() {
    QPointer<SessionStore> sessions(&this->sessions());
    AppServices::Deps deps = AppServices::forApp(ctx(), *root_->connections());
    // The setup facts count this run's live sessions (none until the session store starts at
    // launch); the assistant reads them too.
    deps.sessions = [sessions] { return sessions ? sessions->sessions() : QList<LiveSession>(); };
    // The summary also reads this run's session store and its panel model, built later.
    QPointer<AppDelegate> self(this);
    deps.summary = [self](AppServices& services) {
        return summaryAppSources(services.context(), services.sessionStore(),
                                 [self]() -> PanelModel* { return self ? self->panelModel_ : nullptr; },
                                 &services.callPeek(), &services.approvals(), services.downloads(),
                                 services.usage(), services.day(), services.events(), &services.calls(),
                                 services.nowPlaying(), services.time());
    };
    root_->build(std::move(deps));
    root_->start();
    // The setup window over the run's setup model, there before the welcome shows in it.
    setupWindow_ = std::make_unique<SetupWindow>(*root_->setup());
}

void AppDelegate::registerTiles() { AppTiles::registerAll(*root_, ctx()); }

void AppDelegate::buildNotch() {
    // The panel exists from here on; the notch controller fills its geometry and callbacks
    // and places the view in the island.
    TileRegistry& tiles = root_->tiles();
    panelModel_ = new PanelModel(ctx(), tiles, railHooks_, this);
    // A backward sideways swipe over the open panel leaves an open session through the model.
    wheel_ = std::make_unique<PanelWheelRouter>(ctx(), panelModel_);
    rail_ = RailController::forApp(tiles, ctx(), railHooks_, *wheel_);
    // The agents screen leads its row with the coding agents' usage, over the usage services.
    RailHooks* rail = &railHooks_;
    QPointer<UsageService> usage(root_->usage());
    QPointer<CodexUsageService> codexUsage(root_->codexUsage());
    auto usageCard = [rail, usage, codexUsage](QWidget* parent) -> AgentsUsageCard* {
        return usage && codexUsage ? new UsageAgentsCard(*usage, *codexUsage, *rail, 0, parent) : nullptr;
    };
    panelView_ = new PanelView(*panelModel_, &sessions(), ctx(), tiles, *root_->bar(), nullptr,
                               PanelView::Build::later, &root_->approvals(), rail_.get(), usageCard, root_->bots(),
                               root_->hides());
    if (ShelfHub* hub = root_->shelf()) {
        shelf_ = std::make_unique<ShelfWiring>(*hub);
        previewer_ = std::make_unique<NautilusPreviewer>();
        quickLook_ = std::make_unique<ShelfPreview>(previewer_.get(), &ShelfWiring::open, Env::offscreen());
    }
    notch_ = new NotchController(notchDeps(), this);
    callHost_ = std::make_unique<NotchCallHost>(*notch_);
    notch_->wireContext();
    // A Bluetooth output that arrives is told on the pill as soon as the sound server shows it.
    connect(&root_->headphones(), &HeadphoneWatcher::connected, notch_, &NotchController::peekDevice);
    QPointer<AppDelegate> self(this);
    // The panel's close and tuck buttons, its way back to the pill, and every "open the
    // terminal" of the agents screen and the notices act through these.
    connect(panelModel_, &PanelModel::collapseAsked, notch_, &NotchController::collapse);
    connect(panelModel_, &PanelModel::terminalAsked, this, &AppDelegate::openSessionTerminal);
    // A bots screen kept from before has no segment and nothing on it until the bots hub joins.
    if (!BuildServices::has(BuildService::bots) && ctx().screen().screen == PanelScreen::bots)
        ctx().setScreen(PanelScreens::launchState());
    CallWatch& calls = root_->calls();
    // The run's services refresh the live line on every change of the call.
    QObject::connect(&calls, &CallWatch::changed, this, [self] {
        // A call that ends takes back the meeting mode its card's "Hide pill" turned on.
        if (self && self->callHost_ && self->services() && !self->root_->calls().state())
            self->root_->callPeek().ended(*self->callHost_);
    });
    // Its first look (every process, the sound server's streams) waits for the pill's first
    // frame, whose processors it would share.
    FirstFrame::after(&calls, [watch = &calls] { watch->start(); });
    // The pill shows the sessions not hidden from it, anew on every change of either.
    QPointer<NotchController> notch(notch_);
    connect(root_->hides(), &NotchHideStore::hiddenChanged, notch_, [notch] {
        if (notch) notch->showSessions();
    });
    // The store passes each new list along; the controller keeps the last one.
    notch_->sessionsChanged(sessions().sessions());
    pillSessions_ = sessions().addListener([notch](const QList<LiveSession>& sessions) {
        if (notch) notch->sessionsChanged(sessions);
    });
    connect(notch_, &NotchController::desktopShown, this, [this](bool shown) {
        if (notchPanel_) notchPanel_->setVisible(shown);
    });
    // The shell's asks reach this notch while it lives: the panel at a tile, a meeting or a
    // session, and the settings pages' previews of each change on the pill.
    ShellRequests& shell = *root_->shell();
    connect(&shell, &ShellRequests::tileWanted, notch_, [notch, c = &ctx()](const QString& id) {
        notch->expand();
        ShellActions::selectTile(*c, id);
    });
    connect(&shell, &ShellRequests::meetingWanted, notch_, [notch](const QString& id) { notch->openMeeting(id); });
    connect(&shell, &ShellRequests::sessionWanted, notch_, [notch](const QString& id) { notch->openSession(id); });
    connect(&shell, &ShellRequests::previewWanted, notch_,
            [notch](PillPreview::Setting setting) { notch->preview(setting); });
    NotchSwitches::Deps sw;
    sw.flag = [](const QString& name) { return Env::flag(name); };
    sw.value = [](const QString& name) { return Env::value(name); };
    sw.offscreen = Env::offscreen();
    sw.startOpen = Env::startOpen();
    sw.agentsScreen = [c = &ctx()] { c->setScreen({PanelScreen::agents, std::nullopt}); };
    sw.expand = [self] {
        if (self && self->notch_) self->notch_->expand();
    };
    sw.fakeMusic = [self] {
        NotchNowPlaying::useFake(MusicPeek::uptimeNow());
        if (self && self->island_) self->island_->setMusic(true, QImage());
    };
    sw.cue = [](Moment moment) { VetraMoments::cue(moment); };
    sw.cycle = [self] {
        if (self) self->toggleNotch();
    };
    sw.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    // Applied once, when the first notch is built.
    switches_ = new NotchSwitches(std::move(sw), this);
    // The screen watch goes in whether or not a screen exists, so a notch that found none at
    // launch is built when one appears.
    screens_ = new NotchScreenWatch(
        [] { return NotchScreen::screen(); },
        [self](QScreen* screen) {
            if (!self) return;
            self->buildNotchWindow(screen);
            if (self->awayWatch_) self->awayWatch_->setScreen(screen->geometry());
        },
        this);
    screens_->start();
    // A drag of files can only reach a pill that is on screen: its watch starts after the first
    // frame, whose X round trips it would lengthen.
    FirstFrame::after(notch_, [notch] {
        if (notch) notch->startDragWatch();
    });
    if (Env::offscreen() || !X11Connection::shared()->available()) return;
    // Whether a full-screen app holds the screen is asked once the pill's first frame is out:
    // the asking waits on the server while it still handles the new window. Should one hold
    // it, the window made to stand over it takes the pill's place a turn later, as when a
    // full-screen app starts while the app runs.
    FirstFrame::after(this, [self] {
        if (self) self->watchFullScreen();
    });
    desktopWatch_ = std::make_unique<DesktopWatch>();
    desktopWatch_->onChange = [self] {
        if (self && self->notch_) self->notch_->desktopsChanged();
    };
    const auto watchDesktops = [self] {
        if (!self || !self->desktopWatch_) return;
        self->desktopWatch_->start();
        if (self->notch_) self->notch_->desktopsChanged();
    };
    // Shown on every desktop (the default), the pill's first frame does not depend on which
    // one is current, and the watch's first reading, three round trips that wait on the server
    // while it still handles the new window, comes once that frame is out. Shown on chosen
    // desktops only, the pill knows where it is before it paints, so it never shows for a
    // frame on a desktop it keeps off.
    if (AppSettings(VetraStore::shared()).desktops().mode == DesktopChoice::Mode::all)
        FirstFrame::after(this, watchDesktops);
    else
        watchDesktops();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // The paint is the pill's first frame; the hidden panel's wait starts once it is out.
    if (event->type() == QEvent::Paint && watched == notchPanel_) {
        notchPanel_->removeEventFilter(this);
        panelBuild_.start();
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::buildHiddenPanel() {
    // The desktop's first word on its look (an accent, its animation switch) makes every view
    // built before it anew: the hidden panel waits for it rather than being built twice.
    PortalAppearance& look = desktopAppearance();
    if (!look.firstReadEnded()) {
        connect(
            &look, &PortalAppearance::firstReadEnd, this,
            [this] {
                // Posted, so the theme's own queued hearing of that word comes first.
                QMetaObject::invokeMethod(this, [this] { buildHiddenPanel(); }, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        return;
    }
    buildPanelViews();
    if (!ctx().panelOpen()) startGiveBack_.start();
}

void AppDelegate::buildPanelViews() {
    panelBuild_.stop();
    if (notchPanel_) notchPanel_->removeEventFilter(this);
    if (panelView_) panelView_->ensureBuilt();
}

NotchController::Deps AppDelegate::notchDeps() {
    if (!keyboard_) {
        keyboardFocus_ = std::make_unique<X11KeyboardFocus>(X11Connection::shared());
        keyboard_ = std::make_unique<NotchKeyboard>(keyboardFocus_.get(), Env::offscreen());
        // The talk key without a microphone hands the keys to the assistant's box while the
        // shortcut's key is still down.
        keyboard_->setAfterKeys([](std::function<void()> work) { HotKeys::shared().whenKeysUp(std::move(work)); });
    }
    NotchWiring::Parts p;
    p.owner = this;
    p.ctx = &ctx();
    p.keyboard = keyboard_.get();
    p.model = panelModel_;
    p.clock = &root_->clock();
    p.tiles = &root_->tiles();
    p.hides = root_->hides();
    p.nowPlaying = root_->nowPlaying();
    p.devices = &root_->devices();
    // The notch goes before the run's shelf, which goes before its hub.
    p.shelf = shelf_.get();
    p.quickLook = quickLook_.get();
    p.clickAway = &clickAway_;
    p.shelfClickAway = &shelfClickAway_;
    p.ownsPress = [](const QPoint& at) { return MenuBar::shared().iconHolds(at); };
    p.clickedAway = [this] { clickedAway_.start(); };
    p.window = [this] { return notchPanel_; };
    p.island = [this] { return island_; };
    p.desktops = [this] { return desktopWatch_.get(); };
    p.preparePanel = [this] { buildPanelViews(); };
    p.railOpened = [this] {
        if (rail_) rail_->opened();
    };
    p.keysHome = [this]() -> QWidget* { return panelView_ ? panelView_->keysHome() : nullptr; };
    p.showCall = [this] {
        if (callHost_ && services()) root_->callPeek().show(*callHost_);
    };
    return NotchWiring::deps(p);
}

void AppDelegate::buildNotchWindow(QScreen* screen) {
    // A rebuild takes the panel back from the old island before the old window goes.
    if (notch_) notch_->setIsland(nullptr);
    islandAdapter_.reset();
    if (island_) island_->setContent(nullptr);
    delete notchPanel_;
    notchPanel_ = nullptr;
    island_ = nullptr;

    const NotchMetrics metrics = NotchScreen::metrics(*screen);
    // The pill is as deep as the top panel it sits on, before anything lays out against it.
    NotchLayout::fit(metrics);
    island_ = new IslandView(metrics);
    island_->setMascot(std::make_shared<WingMascot>());
    island_->setShelfCard(std::make_shared<ShelfPeekCard>());
    island_->setBarHooks(root_->bar());
    island_->setHides(root_->hides());
    // The island's ground, ring, mascot and faces follow the theme, the style and the look
    // (Pindle or Professional) the user picks while it runs.
    for (auto change : {&ThemeController::currentChanged, &ThemeController::styleKeyChanged, &ThemeController::mascotChanged})
        connect(&ThemeController::shared(), change, island_, &IslandView::themeChanged);
    island_->setContent(panelView_);
    {
        // The pill's stored style, placement and width cap come before anything is shown.
        const AppSettings settings(VetraStore::shared());
        island_->setStyle(settings.notchStyle());
        island_->setPlacement(settings.pillPlacement());
        island_->setWidth(settings.pillWidth());
        island_->setDances(settings.vetraDances());
    }
    writePanelGeometry(*panelModel_, metrics);
    notchPanel_ = new NotchPanel(island_, awayWatch_ && awayWatch_->fullscreen());
    if (panelView_ && !panelView_->built()) notchPanel_->installEventFilter(this);
    Visibility::shared().watch(notchPanel_);
    notchPanel_->addActions(keyActions_);
    // Every wheel event of the panel window goes through the router while the panel is open.
    wheel_->watch(notchPanel_);
    notchPanel_->place(screen->geometry(), Env::offscreen());
    const Shape pill = island_->geometry().shape(IslandMode::collapsed);
    notchPanel_->setOutline(pill, island_->radius(pill));
    QPointer<NotchController> notch(notch_);
    island_->onHover = [notch](std::optional<IslandHover> part) {
        if (notch) notch->hover(part);
    };
    island_->onPillClick = [notch] {
        if (notch) notch->pillClick();
    };
    island_->onSettle = [notch](IslandMode mode) {
        if (notch) notch->settled(mode);
    };
    island_->onMusic = [notch](MusicPeek::Hit hit) {
        if (notch) notch->music(hit);
    };
    // The wing's bars rest while nothing can be seen, and follow the system's sound only while
    // recording it is allowed.
    QPointer<AudioAccess> audio(&root_->setup()->permissions().audio());
    auto bars = std::make_shared<WingMusicBars>(nullptr, std::nullopt, &Visibility::shared(),
                                                [audio] { return audio && audio->deniesCapture(); });
    QObject::connect(audio.data(), &AudioAccess::stateChanged, island_,
                     [weak = std::weak_ptr<WingMusicBars>(bars)] {
                         if (const auto bars = weak.lock()) bars->reconsider();
                     });
    island_->setMusicBars(bars);
    // The sample track stands in for the now-playing hook, which every build gets anew.
    if (NotchNowPlaying::fake()) island_->setMusic(true, QImage());
    QPointer<NowPlayingService> nowPlaying(root_->nowPlaying());
    island_->nowPlaying = [nowPlaying] { return NotchNowPlaying::islandCard(nowPlaying.data()); };
    // The call preview shows the pill's call as the user set it.
    island_->demoCall = [] {
        return IslandLiveService::demoCall(AppSettings(VetraStore::shared()).callShow().pill, Clock::now());
    };
    // What plays reaches this island's bars and cover from now on.
    QPointer<IslandView> musicView(island_);
    NotchNowPlaying::follow(nowPlaying.data(), island_, [musicView](bool playing, const QImage& art) {
        if (musicView) musicView->setMusic(playing, art);
    });
    island_->onWingClick = [notch](IslandHover part) {
        if (notch) notch->wingClick(part);
    };
    island_->onBubbleItem = [notch](PillFit::Bubble kind, std::optional<QString> agent) {
        if (notch) notch->openBubble(kind, agent);
    };
    island_->onTrackingAreas = [panel = QPointer<NotchPanel>(notchPanel_), view = QPointer<IslandView>(island_)] {
        if (panel && view) panel->setReach(view->reach());
    };
    island_->onBubble = [notch] {
        if (notch) notch->openBubble(std::nullopt, std::nullopt);
    };
    island_->onMoreFaces = [notch] {
        if (notch) notch->moreFaces();
    };
    island_->onHideAgent = [notch](const QString& id) {
        if (notch) notch->hideAgent(id);
    };
    island_->onMode = [notch](IslandMode) {
        if (notch) notch->syncAwayOpen();
    };
    QPointer<IslandView> pillView(island_);
    island_->onPillMenu = [pillView](QPoint at) {
        if (!pillView) return;
        // Filled once, at the click: the status menu's items and the pill's extras.
        auto* menu = new QMenu(pillView);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        WidgetLook::follow(menu);
        MenuBar::shared().fill(menu, true);
        menu->popup(at);
    };
    island_->onFileDrag = [notch] {
        if (notch) notch->fileDragEntered();
    };
    island_->onFileDrop = [notch](const QList<QUrl>& urls) { return notch && notch->filesDropped(urls); };
    island_->onShelf = [notch](IslandShelfCard::Hit hit) {
        if (notch) notch->shelfHit(hit);
    };
    island_->onShelfMenu = [notch](int index, QPoint at) {
        if (notch) notch->shelfMenu(index, at);
    };
    notchPanel_->onKey = [notch](const QString& name) { return notch && notch->shelfKey(name); };
    keyboard_->setWindow(notchPanel_);
    islandAdapter_ = std::make_unique<IslandViewIsland>(island_, notchPanel_);
    notch_->setIsland(islandAdapter_.get());
    // The settings pages change the running island and controller through here.
    NotchLive::install(island_, notch_, &root_->live(), &root_->calls(), &root_->clock());
    notch_->showSessions();
    QPointer<IslandView> view(island_);
    connect(&root_->clock(), &NotchClock::ticked, island_, &IslandView::setClock);
    // The run's live line (calls, the day's meetings and the time engine's items) draws on this island;
    // the island keeps the real line itself while a settings preview shows.
    IslandLiveService::Island live;
    live.show = [view](const std::optional<LiveLine>& line) {
        if (view) view->setLive(line);
    };
    root_->live().setIsland(std::move(live));
    root_->live().refresh();
    root_->clock().start();
    // A tucked pill keeps its window; only an unchosen desktop takes it away.
    if (!notch_->offDesktop()) {
        notchPanel_->show();
        TopWindows::checkShown(notchPanel_);
    }
    if (awayWatch_) awayWatch_->ignore(xcb_window_t(notchPanel_->winId()));
    notch_->updateVetra();
    if (switches_) switches_->apply();
}

void AppDelegate::watchFullScreen() {
    if (awayWatch_ || !notch_) return;
    QPointer<AppDelegate> self(this);
    awayWatch_ = std::make_unique<OutOfTheWayWatch>();
    awayWatch_->onFullscreen = [self](bool on) {
        if (!self) return;
        self->standOverFullScreen(on);
        if (self->notch_) self->notch_->setFullscreen(on);
    };
    if (notchPanel_) awayWatch_->ignore(xcb_window_t(notchPanel_->winId()));
    if (QScreen* screen = NotchScreen::screen()) awayWatch_->start(screen->geometry());
    standOverFullScreen(awayWatch_->fullscreen());
    notch_->setFullscreen(awayWatch_->fullscreen());
}

void AppDelegate::standOverFullScreen(bool on) {
    // The window's kind is fixed when it is first shown: it is made again for the other.
    if (!notchPanel_ || notchPanel_->overFullScreen() == on) return;
    if (QScreen* screen = NotchScreen::screen()) buildNotchWindow(screen);
}

QString AppDelegate::apiURL() {
    const auto setting = VetraStore::shared().value(SyncService::settingKey());
    return apiURL(Env::value(QStringLiteral("VETRA_API_URL")), setting ? setting->string() : std::nullopt);
}

QString AppDelegate::apiURL(const std::optional<QString>& env, const std::optional<QString>& setting) {
    // An address sync refuses (plain http to another machine) is no server: sync is off.
    return SyncService::address(env, setting).value_or(QStringLiteral("off"));
}

void AppDelegate::installMenus() {
    auto& bar = MenuBar::shared();
    MenuBar::Actions actions;
    // The panel actions act on the notch; without one (headless) they do nothing.
    actions.isOpen = [this] { return island_ && island_->mode() == IslandMode::expanded; };
    actions.toggle = [this] { toggleNotch(); };
    actions.iconClicked = [this] { iconClicked(); };
    // The menu's first item does what its title said when it was shown, whatever happened
    // since (a click outside the open panel closes it as the menu opens).
    actions.open = [this] {
        if (notch_) notch_->expand();
    };
    actions.collapse = [this] {
        if (notch_) notch_->collapse();
    };
    actions.reveal = [this] { revealNotch(); };
    actions.agents = [this] { openAgents(PanelEntry::tray); };
    actions.meeting = [this] {
        if (notch_) notch_->toggleMeeting();
    };
    actions.meetingOn = [this] { return notch_ && notch_->away().meetingOn(); };
    actions.shelf = [this] {
        if (notch_) notch_->toggleShelf();
    };
    // The menu is the process's and may be clicked after this run's root has gone.
    QPointer<ShellRequests> shell(root_->shell());
    actions.setup = [shell] { ShellActions::openSetup(shell.data(), QString()); };
    actions.welcome = [shell] { ShellActions::replayWelcome(shell.data()); };
    Updater* updater = updater_.get();
    actions.checkForUpdates = [updater] { updater->checkForUpdates(); };
    actions.key = [](const QString& id) { return AppShortcuts::shared().menuKey(id); };
    actions.apiURL = [] { return apiURL(); };
    actions.focus = &ctx();
    bar.actions = actions;
    bar.install();
}

void AppDelegate::openFromAnotherStart() {
    VLOG(QStringLiteral("app: another start asked for the panel"));
    const auto& actions = MenuBar::shared().actions;
    if (!actions.isOpen()) actions.toggle();
}

void AppDelegate::startShortcuts() {
    QPointer<AppDelegate> self(this);
    AppShortcuts::shared().start([self](ShortcutId id) {
        if (self) self->handleShortcut(id);
    });
}

void AppDelegate::toggleNotch() {
    if (!notch_ || !island_) return;
    if (island_->mode() == IslandMode::expanded) notch_->collapse();
    else notch_->expand();
}

void AppDelegate::iconClicked() {
    // A tray drawn by another program (a status-notifier host) tells of the click after the
    // press itself has been seen as a click away from the open panel: that press closed it,
    // and the icon's click must not open it again.
    if (island_ && island_->mode() != IslandMode::expanded && clickedAway_.isValid() &&
        clickedAway_.elapsed() < kClickAwayIsTheIconsMs)
        return;
    toggleNotch();
}

void AppDelegate::openAgents(PanelEntry entry) {
    if (!notch_ || !panelModel_) return;
    panelModel_->request(entry);
    notch_->expand();
}

void AppDelegate::openSessionTerminal(const LiveSession& session) {
    // The session is looked at afresh and its terminal found off the main thread (both walk
    // /proc and may wait for the window manager); the sentence comes back as a toast whether
    // the opening worked or not, on the panel opening it was asked in.
    auto lookup = terminalLookup_;
    auto open = sessionTerminal;
    QPointer<QObject> toasts(&ctx());
    const quint64 asked = ctx().stretch();
    TerminalOpener::queue().async([open, session, lookup, toasts, asked] {
        std::optional<LiveSession> fresh;
        std::optional<HostKind> preferred;
        {
            const std::lock_guard hold(lookup->lock);
            if (lookup->watcher) {
                fresh = lookup->watcher->freshSession(session.id);
                preferred = lookup->watcher->lastTerminal();
            }
        }
        const QString text = open(session, fresh, preferred);
        SerialQueue::onMain(toasts,
                            [toasts, asked, text] { static_cast<TileContext*>(toasts.data())->toastIn(asked, text, 2.6); });
    });
}

void AppDelegate::revealNotch() {
    if (!notch_) return;
    notch_->setOffDesktop(false);
    if (notchPanel_) notchPanel_->raise();
    notch_->showByHand();
}

void AppDelegate::handleShortcut(ShortcutId id) {
    // Every shortcut acts on the notch controller; without one it does nothing.
    if (!notch_) return;
    switch (id) {
    case ShortcutId::toggle:
        // Opened by its key, the panel takes the keys: the user goes on by the keyboard.
        if (island_ && island_->mode() != IslandMode::expanded) notch_->expandWithKeys();
        else toggleNotch();
        break;
    case ShortcutId::close:
        notch_->collapse();
        break;
    case ShortcutId::meeting:
        notch_->toggleMeeting();
        break;
    case ShortcutId::reveal:
        revealNotch();
        break;
    case ShortcutId::shelf:
        notch_->toggleShelf();
        break;
    case ShortcutId::agents:
        openAgents(PanelEntry::shortcut);
        if (island_ && island_->mode() == IslandMode::expanded) notch_->expandWithKeys();
        break;
    case ShortcutId::clipboard:
        if (!shelf_) break;
        if (!picker_ || !picker_->isVisible()) {
            // The picker comes alone: a summoned shelf folds first, so its keys (Escape among
            // them) are not left held under the picker.
            notch_->collapse();
            notch_->shelfSend(ShelfPeekState::Event::of(ShelfPeekState::Event::Kind::dismiss));
        }
        if (!picker_) {
            picker_ = std::make_unique<ClipPicker>(shelf_->hub(), Env::offscreen(), [] { return NotchScreen::screen(); });
            // Light and dark follow the app's theme.
            ThemeController::shared().adopt(picker_.get());
            // What the picker drew and the code its opening ran across wait for an opening
            // that may be hours away: they go a while after it closes, as the folded panel's do.
            picker_->onClosed = [this](bool) { startGiveBack_.start(); };
        }
        picker_->toggle();
        break;
    case ShortcutId::dictate:
        if (VoiceController* voice = services() ? root_->voice() : nullptr) {
            if (!voice->listening()) notch_->expand();
            voice->pressTalkKey();
        }
        break;
    }
}

void AppDelegate::showFirstLaunchCards() {
    if (!notch_) return;
    static AppSettings settings(VetraStore::shared());
    NotchCards::Deps d;
    d.ctx = &ctx();
    d.settings = &settings;
    d.headless = Env::headless() || Env::offscreen();
    d.screen = []() -> std::optional<QRectF> {
        QScreen* screen = NotchScreen::screen();
        if (!screen) return std::nullopt;
        return QRectF(screen->geometry());
    };
    d.openSetup = [shell = root_->shell()](const QString& focus) { ShellActions::openSetup(shell, focus); };
    d.makeWindow = &NotchCardPanel::make;
    Updater* updater = updater_.get();
    d.chooseUpdate = [updater](UpdateChoice choice) { updater->setChoice(choice); };
    const bool welcomed = welcomeHandedOff_;
    d.decide = [welcomed](bool onboardedBefore) { return NotchCards::firstRunCards(onboardedBefore, welcomed); };
    cards_ = new NotchCards(std::move(d), this);
    QPointer<AppDelegate> self(this);
    connect(root_->shell(), &ShellRequests::tourWanted, cards_, [self] {
        if (self && self->cards_ && self->notch_) self->cards_->tour(self->notch_);
    });
    cards_->firstLaunch(notch_, onboardedBefore_);
}

void AppDelegate::startPresence() {
    PresenceController::Deps d;
    d.notch = notch_;
    d.ctx = &ctx();
    d.model = panelModel_;
    QPointer<ApprovalService> approvals(&root_->approvals());
    d.covers = [approvals](const QString& session) { return approvals && approvals->covers(session); };
    NotchHideStore* hides = root_->hides();
    d.quiets = [hides](const Notice& notice) { return hides->hides().quiets(notice); };
    d.leadImage = &PlainPet::cardLead;
    d.log = [](const QString& line) { VLOG(line); };
    if (!Env::noNotify() && !Env::headless() && !Env::offscreen()) {
        notifications_ = new DesktopNotifications(this);
        d.notifications = notifications_;
    }
    d.visibility = &Visibility::shared();
    QPointer<TimeEngine> time(root_->time());
    d.focusRunning = [time] { return time && TimeTool::focusRunning(time->state()); };
    // The alarm notice's answers go to the time engine.
    d.alarmAction = [time](const QString& alarmId, const QString& action) {
        TimeEngine* engine = time.data();
        if (!engine) return;
        const bool ringsNow = engine->state().ringing && engine->state().ringing->alarmId == alarmId;
        if (action == QLatin1String("snooze"))
            engine->act(ringsNow ? TimeAction::plain(TimeAction::Kind::ringSnooze) : TimeAction::alarmSnooze(alarmId));
        else if (ringsNow)
            engine->act(TimeAction::dismiss);
    };
    presence_ = new PresenceController(std::move(d), this);
    presence_->start(sessions());
}
void AppDelegate::startApprovals() {
    ApprovalService& approvals = root_->approvals();
    approvals.start();
    // Cards are taken back when a session moves on past its request.
    approvals.watch(sessions());
}
// The one time engine: what goes off shows on the pill (and as a desktop notice for an alarm)
// and chimes; the chime stops once nothing rings. The first check arms its deadline.
void AppDelegate::checkTimeEngine() {
    TimeEngine* engine = root_->time();
    QPointer<PresenceController> presence(presence_);
    // This run's chime; a ring after the run has gone chimes nowhere.
    QPointer<RingChimePlayer> chime(services() ? &root_->chime() : nullptr);
    // The ring card's buttons: each stops the chime and answers the ring on the engine.
    QPointer<TimeEngine> time(engine);
    const auto answer = [time, chime](const TimeAction& action) {
        if (chime) chime->stop();
        if (time && time->state().ringing) time->act(action);
    };
    PresenceController::RingAnswers answers;
    answers.stop = [answer] { answer(TimeAction::plain(TimeAction::Kind::ringStop)); };
    answers.snooze = [answer] { answer(TimeAction::plain(TimeAction::Kind::ringSnooze)); };
    answers.more = [answer](double ms) { answer(TimeAction::ringMore(ms)); };
    engine->addFiredListener([engine, presence, chime, answers, c = &ctx()](const Fired& fired) {
        const auto clock = [](double ms) { return TimeTool::whenWords(ms, LocalCal::current()); };
        const auto words = TimeTool::words(fired, clock);
        // What rings now shows as the ring card, which is how it is stopped from the pill.
        const std::optional<Ringing> ringing = engine->state().ringing;
        const bool carded = !fired.late && ringing && presence && presence->ring(*ringing, engine->state(), answers);
        // An alarm that could not ring on the pill (late, or the pill out of sight) goes to the
        // desktop's notices instead.
        if (!carded) {
            if (fired.kind == Fired::Kind::alarm && presence)
                presence->postAlarm(words.title, words.body, fired.alarmId.value_or(QString()));
            else
                c->peek(words.title, words.body, 5000);
        }
        if (!fired.late && chime) chime->start();
    });
    QPointer<IslandLiveService> line(services() ? &root_->live() : nullptr);
    auto rang = std::make_shared<bool>(false);
    engine->addChangeListener([engine, line, chime, presence, rang] {
        const bool rings = engine->state().ringing.has_value();
        if (!rings) {
            if (chime) chime->stop();
            if (*rang && presence) presence->ringEnded();
        }
        *rang = rings;
        if (line) line->refresh();
    });
    engine->check();
}
void AppDelegate::startUsage() {
    // Before the session store starts: its watcher takes the transcript feed when it is built.
    root_->startUsage(sessions());
}

void AppDelegate::startSessionStore() {
    // The watcher hurries while the panel shows the agents screen.
    sessions().agentsScreenShowing = [c = &ctx()] {
        const TileContext& ctx = *c;
        return ctx.panelOpen() && ctx.screen().screen == PanelScreen::agents;
    };
    QPointer<SessionStore> store(&sessions());
    ctx().onShowing.add([store] {
        if (store) store->show();
    }).detach();
    agentsNeed_ = writeAgentsNeed(sessions(), *root_->bar(), &root_->approvals());
    sessions().start();
    const std::lock_guard hold(terminalLookup_->lock);
    terminalLookup_->watcher = sessions().watcher();
}

void AppDelegate::logLaunched() {
    if (!Env::log()) return;
    const QString where = Env::headless()    ? QStringLiteral("headless")
                          : Env::offscreen() ? QStringLiteral("offscreen")
                                             : QStringLiteral("on screen");
    vlog(QStringLiteral("launched ") + where);
}

void AppDelegate::installSignalQuit() {
    delete sigterm_;
    sigterm_ = new SignalQuit([](int) { QCoreApplication::quit(); }, this);
}

void AppDelegate::forgetWatcher() {
    // Waits for a terminal lookup that is reading the watcher right now.
    const std::lock_guard hold(terminalLookup_->lock);
    terminalLookup_->watcher = nullptr;
}

void AppDelegate::applicationWillTerminate() {
    forgetWatcher();
    // The keyring queue is drained before the process ends; a read still waiting there on a
    // Secret Service that is slow to answer (or starting up) would hold the quit for seconds.
    SecretServiceSlot::giveUpReads();
    // Waits for the watcher's thread, so no file or process watch outlives the app.
    if (SessionWatcher* watcher = sessions().watcher()) watcher->stop();
}

} // namespace vetra
