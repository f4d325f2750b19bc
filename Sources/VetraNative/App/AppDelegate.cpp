#include "VetraNative/App/AppDelegate.h"

#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/StoreMigrations.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/Boot/DayBoot.h"
#include "VetraNative/App/Boot/ShelfBoot.h"
#include "VetraNative/App/Boot/SystemBoot.h"
#include "VetraNative/App/Boot/VoiceBoot.h"
#include "VetraNative/App/Boot/WorkBoot.h"
#include "VetraNative/App/KeyMenu.h"
#include "VetraNative/App/SignalQuit.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Notch/IslandLiveService.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Notch/WingMascot.h"
#include "VetraNative/Panel/Tiles/Usage/ClaudeUsageTile.h"
#include "VetraNative/Panel/Tiles/Usage/CodexUsageService.h"
#include "VetraNative/Panel/Tiles/Usage/UsageService.h"
#include "VetraNative/Panel/AgentsNeed.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/Setup/SetupPanelTile.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Setup/AgentCLI.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Setup/TruthService.h"
#include "VetraNative/Sessions/SessionWatcher.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Shell/HotKeys.h"
#include "VetraNative/Shell/MenuBar.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Shell/Updater.h"
#include "VetraNative/Theme/PortalAppearance.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>

namespace vetra {

AppDelegate::AppDelegate() : sessions_(new SessionStore(this)) {}
AppDelegate::~AppDelegate() {
    if (escapeHeld_) HotKeys::shared().unregisterHotKey(QStringLiteral("Escape"));
    // The window owns the island, which owns the panel it hosts.
    if (notchPanel_) panelView_ = nullptr;
    delete notchPanel_;
    delete panelView_;
}

void AppDelegate::applicationDidFinishLaunching() {
    installKeyMenu();
    installAgentProbes();
    startBotsHook();
    registerFonts();
    runStoreMigrations();
    startTheme();
    offerMoveToApplications();
}

void AppDelegate::installKeyMenu() { keyActions_ = KeyMenu::actions(this); }

void AppDelegate::installAgentProbes() {
    // The first use of the connections hub builds the process-wide vault, starts the keyring
    // loads and sets up the Google sign-in; the agent tools' tests are installed on it and the
    // login shell's PATH is read off the main thread.
    ConnectionsHub::shared();
    AgentCLI::install();
}

// Seam until the bots hub joins the app.
void AppDelegate::startBotsHook() {}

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

void AppDelegate::offerMoveToApplications() {
    // Installed programs live where the package manager put them: no move is ever offered,
    // so the continuation runs at once.
    cleanUpPermissionsOnce();
    startUpdater();
    welcomeThenLaunch();
}

// Seam until the setup checks join the app.
void AppDelegate::cleanUpPermissionsOnce() {}

void AppDelegate::startUpdater() { Updater::shared().start(); }

void AppDelegate::welcomeThenLaunch() {
    onboardedBefore_ = AppSettings(VetraStore::shared()).firstRunSeen();
    ShellActions::openSetupWindow = [](const QString& focus) { SetupWindow::shared().openHome(focus); };
    ShellActions::replayWelcomeHook = [] { SetupWindow::shared().ensureOnboarding(true); };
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
    SetupWindow::shared().onHandoff = launchOnce;
    SetupWindow::shared().ensureOnboarding(false, launchOnce);
}

void AppDelegate::launch() {
    if (launched_) return;
    launched_ = true;
    wireLiveSessionCounter();
    wireSetupTruth();
    startBootStarters();
    registerTiles();
    if (!Env::headless()) buildNotch();
    installMenus();
    startShortcuts();
    showFirstLaunchCards();
    startPresence();
    startApprovals();
    checkTimeEngine();
    startUsage();
    startSessionStore();
    logLaunched();
    installSignalQuit();
}

void AppDelegate::wireLiveSessionCounter() {
    QPointer<AppDelegate> self(this);
    const auto alive = [self]() -> qint64 {
        if (!self) return 0;
        qint64 n = 0;
        for (const auto& s : self->sessions().sessions()) n += s.pid.has_value() ? 1 : 0;
        return n;
    };
    SetupModel::shared().sessionsAlive = alive;
    TruthService::liveSessions = alive;
}

void AppDelegate::wireSetupTruth() { SetupModel::shared().hooks.truth = [] { return TruthService::setupTruth(); }; }

void AppDelegate::startBootStarters() {
    DayBoot::start();
    WorkBoot::start();
    VoiceBoot::start();
    ShelfBoot::start();
    SystemBoot::start();
}

void AppDelegate::registerTiles() {
    CatalogTiles::makeClaudeUsage = &ClaudeUsageTile::make;
    TileCatalog::registerAll(TileRegistry::shared(), TileContext::shared());
    // The settings tile; a second tile under the same id would be dropped by the registry.
    TileRegistry::shared().registerTile(std::make_shared<SetupPanelTile>());
}

void AppDelegate::buildNotch() {
    // The panel exists from here on; the notch controller fills its geometry and callbacks
    // and places the view in the island.
    panelModel_ = new PanelModel(TileContext::shared(), TileRegistry::shared(), RailHooks::shared(), this);
    panelView_ = new PanelView(*panelModel_, sessions_, TileContext::shared(), TileRegistry::shared(),
                               BarHooks::shared());
    // The notch controller itself joins the app later; the watchers it starts when it builds
    // already run: a call in progress reaches the live line.
    auto& calls = CallWatch::shared();
    calls.onChange = [] { IslandLiveService::shared().refresh(); };
    calls.start();

    QScreen* screen = NotchScreen::screen();
    if (!screen) return;
    island_ = new IslandView(NotchScreen::metrics(*screen));
    island_->setMascot(std::make_shared<WingMascot>());
    island_->setContent(panelView_);
    notchPanel_ = new NotchPanel(island_);
    notchPanel_->place(screen->geometry(), Env::offscreen());
    notchPanel_->setOutline(island_->geometry().shape(IslandMode::collapsed),
                            island_->radius(island_->geometry().shape(IslandMode::collapsed)));
    island_->onPillClick = [this] { toggleNotch(); };
    notchPanel_->show();
}

void AppDelegate::toggleNotch() {
    if (!island_) return;
    if (island_->mode() == IslandMode::expanded) return closeNotch();
    // The window grows to the open outline before the morph, so the morph is never cut.
    const Shape open = island_->geometry().shape(IslandMode::expanded);
    notchPanel_->setOutline(open, island_->radius(open));
    island_->to(IslandMode::expanded, false);
    // The open panel is what the agents screen and the session store follow.
    TileContext::shared().setPanelOpen(true);
    // Escape closes the open panel; the key is held only while it is open, and only when
    // nobody else holds it.
    if (!escapeHeld_) {
        QPointer<AppDelegate> self(this);
        escapeHeld_ = HotKeys::shared().registerHotKey(QStringLiteral("Escape"), [self] {
            if (self) self->closeNotch();
        });
    }
}

void AppDelegate::closeNotch() {
    if (!island_ || island_->mode() == IslandMode::collapsed) return;
    if (escapeHeld_) {
        HotKeys::shared().unregisterHotKey(QStringLiteral("Escape"));
        escapeHeld_ = false;
    }
    TileContext::shared().setPanelOpen(false);
    QPointer<NotchPanel> panel(notchPanel_);
    QPointer<IslandView> island(island_);
    island_->to(IslandMode::collapsed, false, [panel, island](bool landed) {
        if (!landed || !panel || !island) return;
        const Shape pill = island->geometry().shape(IslandMode::collapsed);
        panel->setOutline(pill, island->radius(pill));
    });
}

QString AppDelegate::apiURL() {
    const QString value = Env::value(QStringLiteral("VETRA_API_URL")).value_or(QString());
    if (value.trimmed().isEmpty()) return QStringLiteral("off");
    return value.endsWith(u'/') ? value.chopped(1) : value;
}

void AppDelegate::installMenus() {
    auto& bar = MenuBar::shared();
    MenuBar::Actions actions;
    // The panel actions act on the notch; without one (headless) they do nothing.
    actions.isOpen = [this] { return island_ && island_->mode() == IslandMode::expanded; };
    actions.toggle = [this] { toggleNotch(); };
    actions.setup = [] { ShellActions::openSetup(QString()); };
    actions.welcome = [] {
        if (ShellActions::replayWelcomeHook) ShellActions::replayWelcomeHook();
    };
    actions.key = [](const QString& id) { return AppShortcuts::shared().menuKey(id); };
    actions.apiURL = [] { return apiURL(); };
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

void AppDelegate::handleShortcut(ShortcutId) {
    // Every shortcut acts on the notch controller; without one it does nothing.
}

// Seams until the notch cards, presence and the time engine join the app.
void AppDelegate::showFirstLaunchCards() {}
void AppDelegate::startPresence() {}
void AppDelegate::startApprovals() {
    ApprovalService::shared().start();
    // Cards are taken back when a session moves on past its request.
    ApprovalService::shared().watch(*sessions_);
}
void AppDelegate::checkTimeEngine() {}
void AppDelegate::startUsage() {
    // Before the session store starts: its watcher takes the transcript feed when it is built.
    UsageService::shared().start(*sessions_);
    CodexUsageService::shared().start();
}

void AppDelegate::startSessionStore() {
    // The watcher hurries while the panel shows the agents screen.
    sessions_->agentsScreenShowing = [] {
        const auto& ctx = TileContext::shared();
        return ctx.panelOpen() && ctx.screen().screen == PanelScreen::agents;
    };
    QPointer<SessionStore> store(sessions_);
    TileContext::shared().onShowing.push_back([store] {
        if (store) store->show();
    });
    agentsNeed_ = writeAgentsNeed(*sessions_, BarHooks::shared());
    sessions_->start();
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

void AppDelegate::applicationWillTerminate() {
    // Waits for the watcher's thread, so no file or process watch outlives the app.
    if (SessionWatcher* watcher = sessions_->watcher()) watcher->stop();
}

} // namespace vetra
