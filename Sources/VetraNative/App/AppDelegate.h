#pragma once

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Shortcuts/ShortcutTypes.h"
#include "VetraCore/Terminal/TerminalHost.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Notch/ClickAwayWatch.h"
#include "VetraNative/Notch/NotchCards.h"
#include "VetraNative/Notch/DesktopWatch.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/OutOfTheWayWatch.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QList>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QAction;
class QScreen;
class QTimer;

namespace vetra {

class AppServices;
class DiagnosticsLog;
class ApproveSetup;
class BotsHub;
class NotchHideStore;
class PanelWheelRouter;
class RailController;
class CompositorWatch;
class WindowManagerWatch;
class DesktopNotifications;
class IslandView;
class PresenceController;
class NotchCallHost;
class NotchPanel;
class PanelModel;
class PanelView;
class SessionStore;
class ClipPicker;
class FilePreviewer;
class ShelfPreview;
class ShelfWiring;
class SessionWatcher;
class SetupWindow;
class NotchScreenWatch;
class NotchSwitches;
class SignalQuit;
class TimeEngine;
class Updater;
class TileContext;
struct NotchMetrics;

// The panel's sizes for the screen it opens on, as the app writes them into the panel's model
// before the panel's views lay out on that screen.
void writePanelGeometry(PanelModel& model, const NotchMetrics& metrics);

// The application's spine: the exact order in which services, windows, menus, hot keys
// and the signal handler come up, and what runs when the app ends.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // How long after the pill's first frame the hidden panel's views are built.
    static constexpr int hiddenPanelWait = 5000; // ms

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    bool hasLaunched() const { return launched_; }
    // The whole start has run: the menus, the shortcuts, the cards, the approvals and the
    // sessions are up (on a screen, a turn after the pill's first frame).
    bool isUp() const { return up_; }
    bool onboardedBefore() const { return onboardedBefore_; }
    const QList<QAction*>& keyActions() const { return keyActions_; }
    // The live coding-agent sessions, the root's from the start; handed to the services that
    // follow them.
    SessionStore& sessions() const;
    // The panel's context: the services, the tiles, the panel and the notch of this run read it.
    TileContext& ctx() const { return *ctx_; }
    // The feature services of this run; absent before launch.
    AppServices* services() const;
    // The setup window of this run: the welcome and the setup home; absent before the
    // services.
    SetupWindow* setupWindow() const { return setupWindow_.get(); }
    // How the welcome, the setup pages and the installation check add, remove and mend the
    // approval hook in the agents' settings; the root's, there from the start, before the
    // services.
    ApproveSetup& approveSetup() const;
    // The run's time engine, which its services own and build first; absent before them.
    TimeEngine* timeEngine() const;
    // What the control bar shows and asks for; the root's, there from the start, before the
    // services that publish to it and hear it.
    BarHooks& barHooks() const;
    // The bots hub, which the root makes at the first step (the welcome's Grok Bot test reads
    // it before any run's services); absent before.
    BotsHub* bots() const;
    // The sessions hidden from the pill, kept by the run's services; absent before them.
    NotchHideStore* hides() const;
    // The panel's model and view; the notch controller places the view in the island.
    // Absent while headless.
    PanelModel* panelModel() const { return panelModel_; }
    PanelView* panelView() const { return panelView_; }
    // The notch window and its island; absent while headless or without a screen.
    NotchPanel* notchPanel() const { return notchPanel_; }
    NotchController* notch() const { return notch_; }
    // What follows a full-screen app on the pill's screen; null until the pill's first frame.
    const OutOfTheWayWatch* fullScreenWatch() const { return awayWatch_.get(); }
    // The window manager's desktops; read once the pill's first frame is out, unless the pill
    // shows on chosen desktops only. Absent while headless.
    const DesktopWatch* desktopWatch() const { return desktopWatch_.get(); }

    // A second start of the app asked this one for its panel: opens it as the menu's
    // "Open Pindle" item would (an open panel stays open).
    void openFromAnotherStart();

    // What the menu's API line shows: the address sync uses (VETRA_API_URL, else the
    // "syncServer" setting, as SyncService::address takes it), or "off" without one.
    static QString apiURL();
    static QString apiURL(const std::optional<QString>& env, const std::optional<QString>& setting);

    // Acts on a shortcut as the global hot key does.
    void handleShortcut(ShortcutId id);
    // Brings a session's terminal forward (or resumes the session) off the main thread and
    // gives the sentence for the user; `fresh` is the session looked at again, `preferred` the
    // terminal last seen hosting an agent. The real opener unless a test replaces it.
    std::function<QString(const LiveSession& session, const std::optional<LiveSession>& fresh,
                          std::optional<HostKind> preferred)>
        sessionTerminal;

private:
    // Steps of applicationDidFinishLaunching, in order.
    void installKeyMenu();
    void installAgentProbes();
    void startBotsHook();
    void registerFonts();
    void runStoreMigrations();
    void startTheme();
    // Settles where this copy runs from, then launches; a package manager put it where it
    // belongs, so there is nothing to move first.
    void settleAndLaunch();
    // An installed copy takes over the login item and the agents' hooks that point at a
    // copy that is gone or under an earlier name.
    void settleInstallation();
    void startUpdater();
    void welcomeThenLaunch();
    // Builds and starts the run's services once, before the welcome shows (or at the launch
    // of a run that shows none).
    void startServices();

    // Steps of launch(), in order.
    void launch();
    // What the start does once the pill is on screen.
    void finishLaunch();
    // Part of startServices().
    void startBootStarters();
    void registerTiles();
    void buildNotch();
    void installMenus();
    void startShortcuts();
    void showFirstLaunchCards();
    void startPresence();
    void startApprovals();
    void checkTimeEngine();
    void startUsage();
    void startSessionStore();
    void installSignalQuit();
    void logLaunched();

    // Opens the panel on the agents screen for the menu's item or the shortcut.
    void openAgents(PanelEntry entry);
    // Answers the panel model's asks for a session's terminal.
    void openSessionTerminal(const LiveSession& session);
    void forgetWatcher();
    // Opens the panel, or closes an open one.
    // Brings the notch back on this desktop, to the front, and out of the way's tuck.
    void revealNotch();
    void toggleNotch();
    // Follows the compositor and the window manager for the app's windows, from before the
    // first one.
    void followDesktop();
    // A left click on the tray icon: opens the panel, or closes it when open.
    void iconClicked();
    NotchController::Deps notchDeps();
    // The notch window on the notch screen; rebuilt when the screens change.
    void buildNotchWindow(QScreen* screen);
    // Makes the notch window again when a full-screen window starts or stops filling its
    // screen: above it, out of the window manager's hands, or back as a dock.
    void standOverFullScreen(bool on);
    // Follows whether a full-screen app holds the pill's screen.
    void watchFullScreen();
    // The panel's views are built `hiddenPanelWait` after the pill's first frame, so the pill
    // and the rest of the start go without them; the panel's first opening builds them if that
    // comes sooner.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildHiddenPanel();
    void buildPanelViews();

    // The diagnostics log file, where the run's failures are written (`Failures::report`):
    // made before anything that can fail and gone after it, its sink first.
    std::unique_ptr<DiagnosticsLog> log_;
    Subscription logSink_;
    // The panel's context: its state and the notch's hooks, which the services, the tiles, the
    // panel and the notch read. Made after the diagnostics log and gone before it, after
    // everything that holds it.
    std::unique_ptr<TileContext> ctx_;
    // The panel window's wheel router, over the context and the panel model it asks to go
    // back; the rail asks it of the user's last scroll. Made with the model, gone before the
    // notch.
    std::unique_ptr<PanelWheelRouter> wheel_;
    // The app's own updater (none of its own on this system: it says so once).
    std::unique_ptr<Updater> updater_;
    // The root: its first part (the bar, the session store, the approval hook's setup and,
    // from the first step, the bots hub) made here; its services built at launch. Let go
    // after the notch and its windows.
    std::unique_ptr<AppServices> root_;
    // The one setup window, over the services' setup model; made with them, gone before.
    std::unique_ptr<SetupWindow> setupWindow_;
    // The panel's rail hooks, which the panel model, the rail and the views share; they go
    // after all three.
    RailHooks railHooks_;
    // The shelf's side of the notch, the preview of a held file and the clipboard picker
    // (made at its first shortcut), over the run's hub; made with the notch, let go after it
    // and before the services.
    std::unique_ptr<ShelfWiring> shelf_;
    std::unique_ptr<FilePreviewer> previewer_;
    std::unique_ptr<ShelfPreview> quickLook_;
    std::unique_ptr<ClipPicker> picker_;
    PanelModel* panelModel_ = nullptr;
    // The panel's rail over the run's tiles; goes after the panel's views, before the tiles.
    std::unique_ptr<RailController> rail_;
    PanelView* panelView_ = nullptr;
    // Started by the notch window's first paint; builds the panel's views when it runs.
    QTimer panelBuild_;
    // The panel built hidden at the start lets its pictures go as a folded one does.
    QTimer startGiveBack_;
    NotchPanel* notchPanel_ = nullptr;
    IslandView* island_ = nullptr;
    NotchController* notch_ = nullptr;
    // The notch as the call card's host; goes before the controller.
    std::unique_ptr<NotchCallHost> callHost_;
    NotchCards* cards_ = nullptr;
    Subscription pillSessions_;
    std::unique_ptr<IslandViewIsland> islandAdapter_;
    // Who holds the keyboard for the panel; made before the controller, given its window once
    // the window exists.
    std::unique_ptr<class KeyboardFocus> keyboardFocus_;
    std::unique_ptr<class NotchKeyboard> keyboard_;
    ClickAwayWatch clickAway_;
    // Since the last click away from the open panel, and how long after it a tray icon's
    // click is taken for the same press.
    QElapsedTimer clickedAway_;
    static constexpr int kClickAwayIsTheIconsMs = 400;
    ClickAwayWatch shelfClickAway_;
    std::unique_ptr<OutOfTheWayWatch> awayWatch_;
    std::unique_ptr<DesktopWatch> desktopWatch_;
    std::unique_ptr<CompositorWatch> compositor_;
    std::unique_ptr<WindowManagerWatch> managers_;
    NotchScreenWatch* screens_ = nullptr;
    NotchSwitches* switches_ = nullptr;
    PresenceController* presence_ = nullptr;
    DesktopNotifications* notifications_ = nullptr;
    Subscription agentsNeed_;
    bool onboardedBefore_ = true;
    // This launch came from the welcome's finale (it stores "firstRunSeen" a moment later).
    bool welcomeHandedOff_ = false;
    bool launched_ = false;
    bool up_ = false;
    QList<QAction*> keyActions_;
    SignalQuit* sigterm_ = nullptr;
    // The session watcher as the terminal lookups off the main thread may read it; cleared
    // (under the lock, so a running lookup ends first) before the watcher stops.
    struct TerminalLookup {
        std::mutex lock;
        SessionWatcher* watcher = nullptr;
    };
    std::shared_ptr<TerminalLookup> terminalLookup_ = std::make_shared<TerminalLookup>();
};

} // namespace vetra
