// What the app's own start-up wires between the notch, the panel and the menus, run off
// screen over a private data folder: no fixture installs the hooks under test here.
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/AppServices.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Scheduler/CheckIn.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/Views/BotsScreen.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Day/TaskStore.h"
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Usage/UsageService.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Summary/SummaryService.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/PillPreviewPlayer.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/Input.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/Services/SetupHomeHub.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/DataFilesPage.h"
#include "VetraCore/Sync/DataFolder.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Presence/PresenceController.h"
#include "VetraNative/Setup/SetupNotchPage.h"
#include "VetraNative/Setup/SetupPanelTile.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Shell/MenuBar.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Voice/VoiceController.h"

#include <gtest/gtest.h>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWheelEvent>
#include <QWindow>

using namespace vetra;
using vetra::test::ScopedEnv;

namespace {

class AppWiring : public ::testing::Test {
protected:
    // A store of the case's own: the app's settings and what the assistant keeps start empty
    // in every case and every repeat, and VETRA_DATA_DIR names the same folder.
    vetra::test::ScopedTestStore store;
    ScopedEnv offscreen{"VETRA_OFFSCREEN", QByteArray("1")};
    ScopedEnv noWelcome{"VETRA_NO_WELCOME", QByteArray("1")};
    std::unique_ptr<AppDelegate> app;
    QStringList opened; // sessions whose terminal was asked for
    // What the terminal queue hands back to the main thread goes through this: a hand-back
    // still queued when the case ends is dropped with it, never run into the next case.
    QObject handBack;

    void SetUp() override {
        Env::resetForTesting();
        app = std::make_unique<AppDelegate>();
        app->sessionTerminal = [this](const LiveSession& s, const std::optional<LiveSession>&,
                                      std::optional<HostKind>) {
            // Runs on the terminal queue: hands the id back to the main thread.
            const QString id = s.id;
            QMetaObject::invokeMethod(&handBack, [this, id] { opened << id; });
            return QStringLiteral("Raised the terminal of ") + id;
        };
        app->applicationDidFinishLaunching();
        ASSERT_NE(app->notch(), nullptr);
        ASSERT_NE(app->panelModel(), nullptr);
        ASSERT_NE(app->notchPanel(), nullptr);
    }
    void TearDown() override {
        app.reset();
        Env::resetForTesting();
    }
    IslandMode mode() const { return app->notchPanel()->island()->mode(); }
    // The tray menu as it is filled when it opens, and one of its items.
    QAction* trayItem(QMenu& menu, const QString& title) {
        MenuBar::shared().fill(&menu, false);
        for (QAction* a : menu.actions())
            if (a->text() == title) return a;
        return nullptr;
    }
};

LiveSession session(const QString& id) {
    LiveSession s;
    s.id = id;
    s.agent = AgentKind::claude;
    s.cwd = QStringLiteral("/w/app");
    s.folder = QStringLiteral("app");
    return s;
}

} // namespace

TEST_F(AppWiring, ThePanelsCloseAndTerminalHooksReachTheNotch) {
    PanelModel& model = *app->panelModel();
    app->notch()->expand();
    ASSERT_EQ(mode(), IslandMode::expanded);
    model.askCollapse();
    ASSERT_EQ(mode(), IslandMode::collapsed) << "the close and tuck buttons act through it";

    // A session opened from the pill: one Escape goes back to the pill, which closes it.
    app->notch()->expand();
    model.jump(PanelPlace::pill(), PanelPlace::session(QStringLiteral("s1")));
    app->notch()->pressEscape();
    EXPECT_EQ(mode(), IslandMode::collapsed);

    model.askTerminal(session(QStringLiteral("s2")));
    const QString raised = QStringLiteral("Raised the terminal of s2");
    ASSERT_TRUE(test::waitFor([&] { return !opened.isEmpty() && app->ctx().toastText() == raised; }, 10000))
        << "every open-the-terminal action goes through it";
    EXPECT_EQ(opened, QStringList{"s2"});
    EXPECT_EQ(*app->ctx().toastText(), QStringLiteral("Raised the terminal of s2"));
}

// The notch window leaves an unchosen desktop with the notch and comes back with it.
TEST_F(AppWiring, TheNotchWindowGoesAndComesWithTheNotchOnThisDesktop) {
    NotchPanel* window = app->notchPanel();
    ASSERT_TRUE(window->isVisible());
    app->notch()->setOffDesktop(true);
    EXPECT_FALSE(window->isVisible()) << "an unchosen desktop takes the window away";
    app->notch()->setOffDesktop(false);
    EXPECT_TRUE(window->isVisible());
}

// A backward sideways swipe over the open panel's window leaves the session open on the
// agents screen, as the keyboard's way back does.
TEST_F(AppWiring, ABackwardSwipeOverThePanelLeavesAnOpenSession) {
    PanelModel& model = *app->panelModel();
    app->notch()->expand();
    ASSERT_TRUE(app->ctx().panelOpen());
    model.request(PanelEntry::pet, std::nullopt, QStringLiteral("s1"));
    model.jump(PanelPlace::agents(), PanelPlace::session(QStringLiteral("s1")));
    ASSERT_EQ(model.selected(), QStringLiteral("s1"));
    ASSERT_EQ(app->ctx().screen().screen, PanelScreen::agents);
    QWindow* handle = app->notchPanel()->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint at(app->notchPanel()->width() / 2, 100);
    QWheelEvent swipe(at, handle->mapToGlobal(at), QPoint(10, 0), QPoint(), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(handle, &swipe);
    EXPECT_EQ(model.selected(), std::nullopt) << "the swipe went back one place";
    EXPECT_EQ(app->ctx().screen().screen, PanelScreen::agents);
    EXPECT_EQ(mode(), IslandMode::expanded);
}

TEST_F(AppWiring, TrayItemsAndTheAgentsShortcutDoWhatTheySay) {
    QMenu menu;
    QAction* agents = trayItem(menu, QStringLiteral("Agents"));
    ASSERT_TRUE(agents);
    agents->trigger();
    EXPECT_EQ(mode(), IslandMode::expanded);
    EXPECT_EQ(app->ctx().screen().screen, PanelScreen::agents);

    // The menu opened on an open panel reads "Collapse"; the click that opened it closed the
    // panel meanwhile. Choosing it leaves the panel closed.
    QAction* collapse = trayItem(menu, QStringLiteral("Collapse"));
    ASSERT_TRUE(collapse);
    app->notch()->collapse();
    collapse->trigger();
    EXPECT_EQ(mode(), IslandMode::collapsed);
    QAction* open = trayItem(menu, QStringLiteral("Open Pindle"));
    ASSERT_TRUE(open);
    app->notch()->expand();
    open->trigger();
    EXPECT_EQ(mode(), IslandMode::expanded) << "Open Pindle never closes";

    // The agents shortcut: the agents screen, or the workspace when the open panel shows it already.
    app->notch()->collapse();
    app->ctx().setPanelOpen(false);
    app->ctx().setScreen({PanelScreen::workspace, std::nullopt});
    app->handleShortcut(ShortcutId::agents);
    EXPECT_EQ(mode(), IslandMode::expanded);
    EXPECT_EQ(app->ctx().screen().screen, PanelScreen::agents);
    app->handleShortcut(ShortcutId::agents);
    EXPECT_EQ(mode(), IslandMode::expanded);
    EXPECT_EQ(app->ctx().screen().screen, PanelScreen::workspace);
}

// The off-screen platform's one screen is 800 wide with no top panel.
TEST_F(AppWiring, ThePanelAndThePillAreLaidOutForAScreenWithoutANotch) {
    const PanelModel& model = *app->panelModel();
    EXPECT_EQ(model.cutoutWidth(), 0);
    EXPECT_EQ(model.wingWidth(), 100);
    EXPECT_EQ(model.barHeight(), 25);
    EXPECT_EQ(model.panelWidth(), 560) << "seven tenths of the screen";
    EXPECT_EQ(NotchLayout::pillHeight(), 25) << "as deep as the menu-bar height it sits on";
    EXPECT_EQ(app->notchPanel()->island()->geometry().pill.height, 25);
}

// A line the run's live line shows, here a call's lent to it while nothing of its own holds it.
TEST_F(AppWiring, TheLiveLineDrawsOnTheNotchsIsland) {
    IslandLiveService& line = app->services()->live();
    ASSERT_FALSE(line.taken());
    LiveLine call;
    call.kind = IslandLive::Kind::call;
    call.id = QStringLiteral("zoom");
    line.lend(call);
    const auto& live = app->notchPanel()->island()->live();
    ASSERT_TRUE(live.has_value()) << "the call reached the pill";
    EXPECT_EQ(live->kind, IslandLive::Kind::call);
    line.lend(std::nullopt);
}

// The Home tile is on the rail, and a home proposal made while the panel is closed asks on the
// notch, hold to approve, until it is settled.
TEST_F(AppWiring, AHomeProposalAsksOnTheNotchUntilItIsSettled) {
    ASSERT_NE(app->services()->tiles().tile(QStringLiteral("home")), nullptr);
    ASSERT_NE(app->services()->home(), nullptr);
    HomeService& home = *app->services()->home();
    QCoro::waitFor(home.setDemoEnabled(true));
    ASSERT_EQ(home.backend(), HomeBackend::simulator);
    const Proposal p = QCoro::waitFor(home.proposeCommand(QStringLiteral("light.bedroom_lights"), CommandAction::turnOn,
                                                          std::nullopt));
    ASSERT_TRUE(vetra::test::waitFor([&] { return app->notch()->asking().has_value(); }));
    const PeekAsk& ask = *app->notch()->asking();
    EXPECT_EQ(ask.title, "Turn on Bedroom Lights");
    EXPECT_EQ(ask.sub, "Home asks before it switches anything");
    EXPECT_TRUE(ask.hold);
    EXPECT_EQ(ask.yes, "Approve");
    EXPECT_EQ(ask.no, "Deny");
    EXPECT_EQ(ask.ms, 20000);
    EXPECT_FALSE(app->services()->homeCard()->isWaiting(home.devices()[3])); // proposed, not tapped: nothing shows as switched
    home.deny(p.proposalId);
    ASSERT_TRUE(vetra::test::waitFor([&] { return !app->notch()->asking().has_value(); }));
    EXPECT_EQ(home.devices()[3].state, "off");
}

// A proposal made while the panel is open is not lost: the notch takes no such ask then, so
// it waits (the Home tile shows it meanwhile) and asks once the panel closes, as a meeting's
// heads-up does; one settled while it waited never asks.
TEST_F(AppWiring, AHomeProposalMadeWhileThePanelIsOpenAsksWhenItCloses) {
    ASSERT_NE(app->services()->home(), nullptr);
    HomeService& home = *app->services()->home();
    QCoro::waitFor(home.setDemoEnabled(true));
    ASSERT_EQ(home.backend(), HomeBackend::simulator);
    const auto proposeWhileOpen = [&](const QString& device) {
        app->notch()->expand();
        EXPECT_EQ(mode(), IslandMode::expanded);
        EXPECT_TRUE(app->ctx().panelOpen());
        return QCoro::waitFor(home.proposeCommand(device, CommandAction::turnOn, std::nullopt));
    };

    const Proposal lights = proposeWhileOpen(QStringLiteral("light.bedroom_lights"));
    test::turnTheLoop();
    EXPECT_FALSE(app->notch()->asking().has_value()) << "the open panel takes no ask";
    app->notch()->collapse();
    ASSERT_TRUE(test::waitFor([&] { return app->notch()->asking().has_value(); }));
    EXPECT_EQ(app->notch()->asking()->title, "Turn on Bedroom Lights");
    EXPECT_EQ(app->notch()->asking()->id, QStringLiteral("home-") + lights.proposalId);
    home.deny(lights.proposalId);
    ASSERT_TRUE(test::waitFor([&] { return !app->notch()->asking().has_value(); }));

    // Settled in the tile while the panel was open: nothing is left to ask.
    const Proposal fan = proposeWhileOpen(QStringLiteral("fan.bedroom_fan"));
    home.deny(fan.proposalId);
    app->notch()->collapse();
    ASSERT_EQ(mode(), IslandMode::collapsed);
    test::turnTheLoop();
    EXPECT_FALSE(app->notch()->asking().has_value());
}

// Every tile of a fresh run that draws made-up content marks it where it draws it: the
// "Sample" mark over the greyed picture, which takes no click, and no part of it a live
// control (nothing to copy, play or open). The demo home's devices are marked the same way.
TEST_F(AppWiring, EverySampleATileDrawsIsMarkedAndTakesNoClick) {
    ASSERT_NE(app->services()->shelf(), nullptr);
    app->services()->shelf()->clipboard().setEnabled(true);
    QStringList marked;
    const auto check = [&](Tile* tile) {
        SCOPED_TRACE(tile->spec().id.toStdString());
        std::unique_ptr<QWidget> body(tile->body(app->ctx()));
        body->resize(296, 420);
        body->show();
        test::turnTheLoop();
        const auto previews = body->findChildren<PreviewEmpty*>();
        const auto marks = body->findChildren<SampleMark*>();
        for (PreviewEmpty* preview : previews) {
            QWidget* area = preview->sampleArea();
            EXPECT_TRUE(area->testAttribute(Qt::WA_TransparentForMouseEvents));
            const auto mark = area->findChildren<SampleMark*>(Qt::FindDirectChildrenOnly);
            ASSERT_EQ(mark.size(), 1) << "the greyed picture carries the mark";
            EXPECT_TRUE(mark[0]->isVisible());
            EXPECT_EQ(mark[0]->accessibleName(), QStringLiteral("Sample"));
            EXPECT_GE(mark[0]->geometry().right(), area->width() - 8) << "at the top trailing corner";
            EXPECT_LE(mark[0]->geometry().top(), 8) << "at the top trailing corner";
            for (QWidget* part : area->findChildren<QWidget*>()) {
                if (part == mark[0]) continue;
                EXPECT_FALSE(part->isVisible()) << "a live part: " << part->metaObject()->className();
            }
        }
        if (!marks.isEmpty()) marked << tile->spec().id;
    };
    for (Tile* tile : app->services()->tiles().all()) check(tile);
    for (const char* id : {"github", "clipboard", "downloads", "home"})
        EXPECT_TRUE(marked.contains(QString::fromLatin1(id))) << id << " draws its sample unmarked: " << marked.join(' ').toStdString();

    // The demo home's devices are made up too: the tile says so above them.
    HomeService& home = *app->services()->home();
    QCoro::waitFor(home.setDemoEnabled(true));
    Tile* homeTile = app->services()->tiles().tile(QStringLiteral("home"));
    ASSERT_NE(homeTile, nullptr);
    std::unique_ptr<QWidget> body(homeTile->body(app->ctx()));
    body->resize(296, 420);
    body->show();
    test::turnTheLoop();
    QWidget* line = body->findChild<QWidget*>(QStringLiteral("home-demo"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_NE(line->findChild<SampleMark*>(), nullptr);
}

// The settings tile counts what is live from the run's day as What is real does: a new
// reading of the day reaches its report at once, not only at the next opening of the panel.
TEST_F(AppWiring, TheSettingsTileFollowsTheDaysReadingOfTheCalendar) {
    auto* settings = dynamic_cast<SetupPanelTile*>(app->services()->tiles().tile(QStringLiteral("settings")));
    ASSERT_NE(settings, nullptr);
    DayService* day = app->services()->day();
    ASSERT_NE(day, nullptr);
    ASSERT_LE(day->view().fetchedAt, 0) << "the day's first reading comes later";
    const auto calendar = [&]() -> QString {
        if (!settings->truth()) return {};
        for (const SetupTruth::Row& r : settings->truth()->rows)
            if (r.id == QLatin1String("calendar")) return r.detail;
        return {};
    };
    settings->panelOpened(app->ctx());
    ASSERT_TRUE(test::waitFor([&] { return !calendar().isEmpty(); }));
    EXPECT_TRUE(calendar().contains(QStringLiteral("not been read yet"))) << calendar().toStdString();
    QCoro::waitFor(day->refresh(true));
    ASSERT_GT(day->view().fetchedAt, 0);
    EXPECT_TRUE(test::waitFor([&] { return !calendar().contains(QStringLiteral("not been read yet")); }))
        << "the tile still says " << calendar().toStdString();
}

// A meeting's heads-up from the run's day asks on the run's notch as its card, and the day
// hears what became of it: not seen while it has only just come, unseen once the panel took
// its place.
TEST_F(AppWiring, TheDaysHeadsUpAsksOnTheNotch) {
    DayService* day = app->services()->day();
    ASSERT_NE(day, nullptr);
    const double now = Clock::now();
    DayEvent meeting;
    meeting.id = QStringLiteral("calendar:work/review");
    meeting.title = QStringLiteral("Design review");
    meeting.start = Gcal::iso(now + 10 * 60000);
    meeting.end = Gcal::iso(now + 40 * 60000);
    bool seen = false, unseen = false;
    emit day->soon(meeting, 10, [&] { seen = true; }, [&] { unseen = true; });
    ASSERT_TRUE(vetra::test::waitFor([&] { return app->notch()->asking().has_value(); }));
    const PeekAsk ask = *app->notch()->asking();
    EXPECT_EQ(ask.title, "Design review");
    EXPECT_EQ(ask.yes, "Show");
    EXPECT_EQ(ask.no, "Later");
    EXPECT_TRUE(ask.waits);
    EXPECT_FALSE(seen || unseen);
    app->notch()->dropAsk();
    EXPECT_TRUE(unseen) << "the day is not told the card went unseen";
    EXPECT_FALSE(seen);
}

// The assistant the app starts offers the home's six tools after the catalog's own and the
// music tools, and the capability report reads whether the home runs on its simulated devices.
TEST_F(AppWiring, TheAssistantOffersTheHomeToolsAndTheReportSeesTheDemoHome) {
    QStringList names;
    ASSERT_NE(app->services()->voice(), nullptr);
    for (const ToolDef& def : app->services()->voice()->registry().defs()) names << def.name;
    // The home's tools, and the music tools over the app's own player.
    for (const char* tool : {"list_devices", "set_device", "run_scene", "alexa_say", "alexa_routine", "read_sensor",
                             "play_music", "pause_music"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(tool))) << tool;
    ASSERT_NE(app->services()->home(), nullptr);
    ASSERT_NE(app->services()->setup(), nullptr);
    SetupModel& setup = *app->services()->setup();
    ASSERT_EQ(setup.home.data(), app->services()->home());
    QCoro::waitFor(app->services()->home()->setDemoEnabled(true));
    EXPECT_TRUE(SetupHomeHub::demoHome(setup));
    QCoro::waitFor(app->services()->home()->setDemoEnabled(false));
    EXPECT_FALSE(SetupHomeHub::demoHome(setup));
    // A run that goes with its home on its simulated devices takes its setup model along, and
    // a model outside a run has no demo home.
    QCoro::waitFor(app->services()->home()->setDemoEnabled(true));
    ASSERT_TRUE(SetupHomeHub::demoHome(setup));
    const QPointer<SetupModel> runs(&setup);
    app.reset();
    EXPECT_TRUE(runs.isNull());
    SetupModel outside;
    EXPECT_FALSE(SetupHomeHub::demoHome(outside));
}

// The setup facts read the smart-speaker fact from what the run's home last read of Alexa
// through its hub, and hold the app's bots hub for the bridge file; with the run gone the
// home has nothing to say.
TEST_F(AppWiring, TheSetupFactsReadTheHomesAlexaAndTheAppsBots) {
    HomeService* home = app->services()->home();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(app->services()->setup(), nullptr);
    SetupModel& setup = *app->services()->setup();
    EXPECT_EQ(setup.bots.data(), app->bots());
    Setup::Facts facts = QCoro::waitFor(setup.collectFacts());
    EXPECT_FALSE(facts.alexa) << "no hub has been read yet";

    AlexaView view;
    view.state = AlexaState::ready;
    view.integration = AlexaIntegration::alexaMedia;
    view.devices = {EchoDevice{}, EchoDevice{}};
    view.routines = {AlexaRoutine{}};
    view.message = QStringLiteral("2 Echo devices");
    home->setAlexa(view);
    facts = QCoro::waitFor(setup.collectFacts());
    ASSERT_TRUE(facts.alexa);
    EXPECT_EQ(facts.alexa->state, Setup::AlexaState::ready);
    EXPECT_EQ(facts.alexa->integration, Setup::AlexaIntegration::alexaMedia);
    EXPECT_EQ(facts.alexa->devices, 2);
    EXPECT_EQ(facts.alexa->routines, 1);
    EXPECT_EQ(facts.alexa->message, QStringLiteral("2 Echo devices"));

    const QPointer<SetupModel> runs(&setup);
    app.reset();
    EXPECT_TRUE(runs.isNull());
    SetupModel outside;
    EXPECT_FALSE(QCoro::waitFor(outside.collectFacts()).alexa);
}

namespace {
// The app with no sound server to reach. The address is set before the app starts its
// threads: a thread starting reads the environment, and a change to it meanwhile can pull
// the memory from under that read.
class AppWiringWithoutSound : public AppWiring {
protected:
    ScopedEnv noServer{"PULSE_SERVER", QByteArray("unix:/nonexistent/pulse")};
};
} // namespace

// The voice row's listening test runs through the app's own listener: without a sound server
// it says why it cannot listen, where it said voice was not in this build before.
TEST_F(AppWiringWithoutSound, TheListeningTestGoesThroughTheAppsListener) {
    ASSERT_NE(app->services()->voice(), nullptr);
    ASSERT_NE(app->services()->setup(), nullptr);
    SetupModel& setup = *app->services()->setup();
    ASSERT_EQ(setup.voice.data(), app->services()->voice());
    const SetupModel::Result t = QCoro::waitFor(setup.listen(500));
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(t.message.isEmpty());
    EXPECT_FALSE(t.message.contains(QStringLiteral("not in this build"))) << t.message.toStdString();
    // Once the run is gone, its model with it, a test outside a run listens to nothing and
    // says so.
    const QPointer<SetupModel> runs(&setup);
    app.reset();
    EXPECT_TRUE(runs.isNull());
    SetupModel outside;
    EXPECT_EQ(QCoro::waitFor(outside.listen(500)).message,
              QStringLiteral("Voice is not in this build of Pindle yet."));
}

// What the run's player says plays reaches the bars on the pill the app built.
TEST_F(AppWiring, WhatPlaysReachesTheIslandsMusicBars) {
    NowPlayingService* playing = app->services()->nowPlaying();
    ASSERT_NE(playing, nullptr);
    IslandView* island = app->notchPanel()->island();
    ASSERT_FALSE(island->musicOn());
    emit playing->islandMusic(true, QImage());
    EXPECT_TRUE(island->musicOn());
    emit playing->islandMusic(false, QImage());
    EXPECT_FALSE(island->musicOn());
}

namespace {
// The app with its approval listener on a socket of the case's own.
class AppWiringWithApprovals : public AppWiring {
protected:
    vetra::test::TempDir run;
    QString socket = run.file(QStringLiteral("approve.sock"));
    ScopedEnv socketEnv{"PINDLE_APPROVE_SOCKET", socket.toUtf8()};
};
} // namespace

// In the professional look an agent's approval card on the app's pill leads with the agent's
// shipped brand mark; in the mascot look it has none.
TEST_F(AppWiringWithApprovals, AnApprovalCardLeadsWithTheAgentsMarkInTheProfessionalLook) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP() << "PINDLE_APPROVE_BIN is not set";
    for (const MascotMode look : {MascotMode::professional, MascotMode::vetra}) {
        SCOPED_TRACE(rawValue(look).toStdString());
        ThemeController::shared().chooseMascot(look);
        QProcess tool;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), socket);
        tool.setProcessEnvironment(env);
        tool.start(test::builtProgram("PINDLE_APPROVE_BIN"), {QStringLiteral("codex")});
        ASSERT_TRUE(tool.waitForStarted());
        tool.write(R"({"tool_name":"Bash","tool_input":{"command":"make"},"cwd":"/w/pindle","session_id":"s1"})");
        tool.closeWriteChannel();
        ASSERT_TRUE(test::waitFor([&] { return app->notch()->asking().has_value(); }, 10000));
        const std::shared_ptr<const QImage> lead = app->notch()->asking()->image;
        EXPECT_EQ(lead != nullptr, look == MascotMode::professional);
        if (lead) {
            EXPECT_FALSE(lead->isNull());
        }
        app->notch()->asking()->deny();
        ASSERT_TRUE(test::waitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000));
        app->notch()->dropAsk();
        ASSERT_TRUE(test::waitFor([&] { return !app->notch()->asking().has_value(); }));
    }
    ThemeController::shared().chooseMascot(MascotMode::vetra);
}

// A check-in that falls due while focus mode holds it comes as soon as the menu switches focus
// mode off: the panel context's switch reaches the run's scheduler.
TEST_F(AppWiring, ACheckInHeldByFocusModeComesWhenFocusModeEnds) {
    SchedulerService* scheduler = app->services()->scheduler();
    ASSERT_NE(scheduler, nullptr);
    ASSERT_FALSE(scheduler->pendingCheckIn());
    app->ctx().setFocusMode(true);
    VetraStore::shared().encode(QStringLiteral("schedulerCheckInState"),
                                CheckInState{JSDate::iso(Clock::now() - 60000), std::nullopt});
    app->ctx().setFocusMode(true); // told again while focused: it still waits
    EXPECT_FALSE(scheduler->pendingCheckIn());
    app->ctx().setFocusMode(false);
    EXPECT_TRUE(scheduler->pendingCheckIn());
}

// Opening Setup from a tile, the menu or the notch is answered by the setup window the app
// connects while it runs: the panel's context and the setup model hand the tiles and the
// pages the root's one requests object, which goes with the app.
TEST_F(AppWiring, OpeningSetupIsAnsweredWhileTheAppRuns) {
    QPointer<ShellRequests> shell(app->ctx().shell);
    ASSERT_FALSE(shell.isNull());
    EXPECT_TRUE(shell->answered());
    ASSERT_NE(app->services(), nullptr);
    EXPECT_EQ(app->services()->shell(), shell.data());
    ASSERT_NE(app->services()->setup(), nullptr);
    EXPECT_EQ(app->services()->setup()->shell, shell.data());
    app.reset();
    EXPECT_TRUE(shell.isNull());
}

// The notch page's time-check row shows and saves the running scheduler's own policy; once
// the run is gone, a row built again shows the defaults, disabled, and saves nothing.
TEST_F(AppWiring, TheTimeCheckRowReadsAndSavesTheRunsScheduler) {
    SchedulerService* scheduler = app->services()->scheduler();
    ASSERT_NE(scheduler, nullptr);
    ASSERT_NE(app->services()->setup(), nullptr);
    ASSERT_EQ(app->services()->setup()->scheduler.data(), scheduler);
    scheduler->setPolicy(TimeCheckPolicy{TimeCheckMode::off, QStringLiteral("09:00-22:00")});
    const auto rowOf = [](NotchPage& page) -> TimeCheckRow* {
        TimeCheckRow* row = nullptr;
        vetra::test::waitFor([&] { return (row = page.findChild<TimeCheckRow*>()) != nullptr; });
        return row;
    };
    {
        NotchPage page(*app->services()->setup());
        TimeCheckRow* row = rowOf(page);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->policy().mode, SetupTimeCheck::Mode::off) << "the row reads the scheduler's policy";
        auto* frequency = row->findChild<QWidget*>(QStringLiteral("frequency"));
        ASSERT_NE(frequency, nullptr);
        EXPECT_TRUE(frequency->isEnabledTo(row));
        row->set(SetupTimeCheck{SetupTimeCheck::Mode::every2h, QStringLiteral("08:00-20:00")});
        EXPECT_EQ(scheduler->policy().mode, TimeCheckMode::every2h);
        EXPECT_EQ(scheduler->policy().activeHours, QStringLiteral("08:00-20:00"));
        EXPECT_EQ(row->policy(), (SetupTimeCheck{SetupTimeCheck::Mode::every2h, QStringLiteral("08:00-20:00")}));
    }
    app.reset();
    SetupModel outside;
    EXPECT_TRUE(outside.scheduler.isNull());
    NotchPage page(outside);
    TimeCheckRow* row = rowOf(page);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->policy(), SetupTimeCheck{});
    auto* frequency = row->findChild<QWidget*>(QStringLiteral("frequency"));
    ASSERT_NE(frequency, nullptr);
    EXPECT_FALSE(frequency->isEnabledTo(row));
    const SetupTimeCheck kept = SetupTimeCheck{SetupTimeCheck::Mode::off, QStringLiteral("10:00-18:00")};
    row->set(kept);
    EXPECT_EQ(row->policy(), kept) << "shown as given, kept by no scheduler";
}

// The notch page's changes and its "Preview" chip play on the running pill: the page, the
// app's preview hook, the controller and the island view together.
TEST_F(AppWiring, TheNotchPagePlaysItsPreviewsOnTheRunningPill) {
    IslandView* island = app->notchPanel()->island();
    ASSERT_FALSE(island->demo().has_value());
    ASSERT_NE(app->services()->setup(), nullptr);
    NotchPage page(*app->services()->setup());
    page.change([](NotchPageState& s) { s.width = s.width == PillWidth::wide ? PillWidth::compact : PillWidth::wide; });
    ASSERT_TRUE(island->demo().has_value()) << "the width preview shows its samples";
    EXPECT_TRUE(island->demo()->music);
    ASSERT_NE(app->notch()->previewPlayer(), nullptr);
    EXPECT_EQ(app->notch()->previewPlayer()->pendingMs(), 700);

    // The call sample shows the pill as the user set it for calls.
    page.change([](NotchPageState& s) {
        s.calls.notch = true;
        s.calls.pill = s.calls.pill == CallPill::clock ? CallPill::time : CallPill::clock;
    });
    ASSERT_TRUE(island->demo().has_value());
    EXPECT_TRUE(island->demo()->call);
    ASSERT_TRUE(island->live().has_value());
    EXPECT_EQ(island->live()->kind, IslandLive::Kind::call);
    EXPECT_EQ(island->live()->clockBeside, page.state().calls.pill == CallPill::clock);

    app->notch()->previewPlayer()->endPreview();
    ASSERT_FALSE(island->demo().has_value());
    auto* chip = page.findChild<SetupChip*>(QStringLiteral("widthPreview"));
    ASSERT_NE(chip, nullptr);
    input::click(chip);
    ASSERT_TRUE(island->demo().has_value()) << "the chip plays the bubble";
    EXPECT_TRUE(island->demo()->music);
}

// A timer that ends rings on the pill as the ring card, a Stop and a minute more; its Stop
// ends the ring, and with it the timer's line leaves the pill and the card goes.
TEST_F(AppWiring, ATimerThatEndsRingsOnThePillAndItsStopTakesTheLineAway) {
    TimeEngine& time = *app->services()->time();
    IslandLiveService& live = app->services()->live();
    NotchController& notch = *app->notch();
    const auto ringCard = [&] { return notch.asking() && notch.asking()->id == PresenceController::ringCardId; };
    time.act({TimeAction::timerSet(TimeTool::timerMinMs), TimeAction::plain(TimeAction::Kind::timerStart)});
    ASSERT_TRUE(vetra::test::waitFor([&] { return live.line() && live.line()->kind == IslandLive::Kind::timer; }));
    ASSERT_TRUE(vetra::test::waitFor([&] { return time.state().ringing.has_value(); }, 30000));
    ASSERT_TRUE(vetra::test::waitFor(ringCard)) << "the ring has no card to stop it on the pill";
    EXPECT_EQ(notch.asking()->yes, QStringLiteral("Stop"));
    EXPECT_EQ(notch.asking()->no, QStringLiteral("+1 min"));
    ASSERT_TRUE(live.line());
    EXPECT_EQ(live.line()->kind, IslandLive::Kind::ringing);

    notch.asking()->approve(); // Stop
    EXPECT_FALSE(time.state().ringing);
    EXPECT_TRUE(vetra::test::waitFor([&] { return !live.line(); })) << "the timer's line stayed on the pill";
    EXPECT_TRUE(vetra::test::waitFor([&] { return !ringCard(); }));
}

namespace {
// The app, with the assistant's tools run as the model would ask for them.
class AppWiringWithTools : public AppWiring {
protected:
    QString run(const char* tool, const char* args) {
        return QCoro::waitFor(app->services()->voice()->registry().run(
            QString::fromLatin1(tool), JSONValue::parse(QByteArray(args))->members()));
    }
};

// The app over a home folder of its own, with a bots bridge file where the hub looks when no
// path is set: the data folder of that home.
class AppWiringWithBots : public AppWiringWithTools {
protected:
    vetra::test::TempDir homeDir;
    QString home = QDir(homeDir.path()).canonicalPath();
    QString bridge = home + QStringLiteral("/.local/share/vetra/bots-bridge.json");
    ScopedEnv homeEnv{"HOME", home.toUtf8()};
    ScopedEnv dataHomeEnv{"XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8()};
    bool putBridge = [this] {
        homeDir.write(QStringLiteral(".local/share/vetra/bots-bridge.json"),
                      R"({"version":1,"updatedAt":"2025-03-01T10:00:00.000Z","bots":[)"
                      R"({"id":"ada","name":"Ada Bot","agentId":"","unread":3,"updatedAt":"2025-03-01T10:00:00.000Z"}],)"
                      R"("outbox":[]})");
        return true;
    }();
    JSONValue bridgeDoc() const {
        QFile f(bridge);
        return f.open(QIODevice::ReadOnly) ? JSONValue::parse(f.readAll()).value_or(JSONValue()) : JSONValue();
    }
};
} // namespace

// The assistant the app starts offers the scheduler's five tools and the bots' one, and each
// reaches the app's own service: a trigger made by phrase is armed for its minute, listed
// and kept in the store; the day is planned; a check-in is logged and snoozed.
TEST_F(AppWiringWithTools, TheAssistantOffersTheScheduleAndBotsToolsOverTheAppsServices) {
    ASSERT_NE(app->services()->voice(), nullptr);
    const QStringList names = app->services()->voice()->registry().names();
    for (const char* tool :
         {"create_trigger", "list_triggers", "plan_my_day", "log_check_in", "snooze_check_in", "bot_message"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(tool))) << tool;

    ASSERT_NE(app->services()->scheduler(), nullptr);
    SchedulerService& scheduler = *app->services()->scheduler();
    const double before = Clock::now();
    EXPECT_TRUE(run("create_trigger", R"({"phrase":"in 5 minutes","action":"stretch"})").startsWith("Set: stretch, next at "));
    ASSERT_EQ(scheduler.triggers().size(), 1);
    EXPECT_EQ(scheduler.triggers()[0].name, "stretch");
    const auto armed = scheduler.armedAt(SchedulerService::Slot::triggers);
    ASSERT_TRUE(armed);
    EXPECT_GE(*armed, before + 5 * 60000.0 - 1000);
    EXPECT_LE(*armed, Clock::now() + 5 * 60000.0 + 1000);
    EXPECT_TRUE(run("list_triggers", "{}").contains("stretch"));
    const auto stored = VetraStore::shared().value(SchedulerService::triggersKey());
    ASSERT_TRUE(stored && stored->array());
    EXPECT_EQ(stored->items().size(), 1);
    // The plan is built from what is really on the day: a task just added gets its block.
    run("add_task", R"({"title":"write the quarterly report"})");
    const QString plan = run("plan_my_day", "{}");
    EXPECT_TRUE(plan.startsWith("Planned ")) << plan.toStdString();
    QString taskId;
    for (const TodayTask& t : app->services()->tasks().tasks())
        if (t.title() == QLatin1String("write the quarterly report")) taskId = t.id();
    ASSERT_FALSE(taskId.isEmpty());
    ASSERT_TRUE(scheduler.lastPlan());
    EXPECT_TRUE(std::any_of(scheduler.lastPlan()->second.begin(), scheduler.lastPlan()->second.end(),
                            [&](const ScheduleBlock& b) { return b.isWork() && b.taskId == taskId; }));
    EXPECT_TRUE(run("log_check_in", R"({"text":"  wrote the report "})").startsWith("Logged. Next check-in around "));
    EXPECT_EQ(run("snooze_check_in", R"({"minutes":15})"), "Snoozed 15 minutes.");
    EXPECT_FALSE(scheduler.pendingCheckIn());

    // A check-in comes up on the pill as a question that can be answered or snoozed.
    emit scheduler.firing(SchedulerService::Fire{QStringLiteral("What did you do in the last two hours?"),
                                                 QStringLiteral("check_in"), std::nullopt});
    ASSERT_TRUE(vetra::test::waitFor([&] { return app->notch()->asking().has_value(); }));
    const PeekAsk ask = *app->notch()->asking();
    EXPECT_EQ(ask.title, "What did you do in the last two hours?");
    EXPECT_EQ(ask.yes, "Answer");
    EXPECT_EQ(ask.no, "Snooze");
    const double snoozedAt = Clock::now();
    ask.deny();
    const auto next = Clock::parseISO(scheduler.checkInState().nextAt);
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next, snoozedAt + 30 * 60000.0, 2000);
    app->notch()->dropAsk();
    ASSERT_TRUE(vetra::test::waitFor([&] { return !app->notch()->asking().has_value(); }));

    // A trigger's firing comes up on the app's pill.
    emit scheduler.firing(
        SchedulerService::Fire{QStringLiteral("stretch"), QStringLiteral("reminder"), std::nullopt});
    EXPECT_TRUE(vetra::test::waitFor([&] { return mode() == IslandMode::peek; }));
}

// A message for a bot waits for the user's yes on the pill before the bridge file sees it;
// opening a bot with no companion id opens no chat, says so, and leaves its unread count there.
TEST_F(AppWiringWithBots, ABotMessageReachesTheBridgeOnlyAfterTheYesAndABotThatCannotOpenKeepsItsUnread) {
    // The hub is this start's own.
    ASSERT_NE(app->bots(), nullptr);
    BotsHub& hub = *app->bots();
    // The bridge path setting is read through the run's connections hub.
    ASSERT_NE(app->services()->connections(), nullptr);
    app->services()->connections()->vault().settle();
    const QString said = run("bot_message", R"({"bot":"ada","text":"Ship the notes tonight"})");
    EXPECT_TRUE(said.startsWith("Drafted a message to Ada Bot.")) << said.toStdString();
    EXPECT_EQ(hub.draftFor(QStringLiteral("ada"))->text, "Ship the notes tonight");
    EXPECT_TRUE(bridgeDoc()[QStringLiteral("outbox")]->items().isEmpty());
    ASSERT_TRUE(vetra::test::waitFor([&] { return app->notch()->asking().has_value(); }));
    const PeekAsk ask = *app->notch()->asking();
    EXPECT_EQ(ask.title, "Send to Ada Bot?");
    EXPECT_EQ(ask.sub, "Ship the notes tonight");
    EXPECT_TRUE(ask.hold);
    ask.approve();
    ASSERT_TRUE(vetra::test::waitFor([&] { return !bridgeDoc()[QStringLiteral("outbox")]->items().isEmpty(); }));
    const JSONValue item = bridgeDoc()[QStringLiteral("outbox")]->items().at(0);
    EXPECT_EQ(item[QStringLiteral("botId")]->string(), "ada");
    EXPECT_EQ(item[QStringLiteral("text")]->string(), "Ship the notes tonight");
    EXPECT_TRUE(vetra::test::waitFor([&] { return !hub.draftFor(QStringLiteral("ada")); }));

    QCoro::waitFor(hub.refresh());
    ASSERT_EQ(hub.rows().size(), 1);
    hub.open(hub.rows()[0]);
    ASSERT_TRUE(vetra::test::waitFor([&] { return app->ctx().toastText().has_value(); }));
    EXPECT_EQ(app->ctx().toastText(), QStringLiteral("This bot has no Grok Bot id"));
    vetra::test::turnTheLoop();
    EXPECT_EQ(bridgeDoc()[QStringLiteral("bots")]->items().at(0)[QStringLiteral("unread")]->number(), 3.0);
}

namespace {
// A start of the app, as after a restart, with two bots already in the bridge file and the
// Bots tile hidden from the Workspace (both written before the app reads them).
class AppWiringWithTwoBotsAndNoTile : public AppWiring {
protected:
    vetra::test::TempDir homeDir;
    QString home = QDir(homeDir.path()).canonicalPath();
    ScopedEnv homeEnv{"HOME", home.toUtf8()};
    ScopedEnv dataHomeEnv{"XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8()};
    bool before = [this] {
        writeBridge(R"({"id":"ada","name":"Ada Bot"},{"id":"lin","name":"Lin Bot"})");
        VetraStore::shared().write(
            {{TileLayout::storeKey, JSONCodec<TileLayout>::encode(TileLayout{{}, {QStringLiteral("bots")}})}});
        return true;
    }();
    void writeBridge(const char* bots) {
        homeDir.write(QStringLiteral(".local/share/vetra/bots-bridge.json"),
                      QByteArray(R"({"version":1,"updatedAt":"2025-03-01T10:00:00.000Z","bots":[)") + bots +
                          R"(],"outbox":[]})");
    }
    QStringList screenNames(BotsScreen& screen) const {
        QStringList names;
        for (BotCard* card : screen.cards()) names << card->bot().name;
        return names;
    }
};
} // namespace

// The Bots screen lives off the hub whether or not the Workspace shows the Bots tile: opening
// the panel reads the bridge file the restart found, and a bot added while it is open comes.
TEST_F(AppWiringWithTwoBotsAndNoTile, TheBotsScreenShowsTheBridgesBotsAndFollowsItWithTheTileHidden) {
    ASSERT_TRUE(app->ctx().showBots());
    EXPECT_EQ(app->services()->tiles().tile(QStringLiteral("bots")), nullptr) << "the tile is hidden";
    ASSERT_NE(app->bots(), nullptr);
    app->services()->connections()->vault().settle();
    app->notch()->expand();
    ASSERT_EQ(mode(), IslandMode::expanded);
    app->ctx().setScreen({PanelScreen::bots, std::nullopt});
    BotsScreen* screen = nullptr;
    ASSERT_TRUE(vetra::test::waitFor([&] { return (screen = app->notchPanel()->findChild<BotsScreen*>()) != nullptr; }));
    ASSERT_TRUE(vetra::test::waitFor([&] { return screenNames(*screen).size() == 2; }, 20000))
        << "the screen shows " << screenNames(*screen).join(", ").toStdString()
        << (screen->empty() && screen->empty()->isVisible() ? " and its empty state" : "");
    EXPECT_EQ(screenNames(*screen), (QStringList{"Ada Bot", "Lin Bot"}));

    writeBridge(R"({"id":"ada","name":"Ada Bot"},{"id":"lin","name":"Lin Bot"},{"id":"max","name":"Max Bot"})");
    EXPECT_TRUE(vetra::test::waitFor([&] { return screenNames(*screen).size() == 3; }, 20000))
        << "the open screen never heard the bridge change";
    app->notch()->collapse();
}

namespace {
// The app over a home of its own whose downloads folder is watched from the start.
class AppWiringWithDownloads : public AppWiring {
protected:
    vetra::test::TempDir homeDir;
    QString home = QDir(homeDir.path()).canonicalPath();
    ScopedEnv homeEnv{"HOME", home.toUtf8()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8()};
    bool before = [this] {
        QDir().mkpath(home + QStringLiteral("/Downloads"));
        VetraStore::shared().write({{QStringLiteral("downloads.watch"), JSONValue(true)}});
        return true;
    }();
};
} // namespace

// The summary board is built again as soon as any of what it reads changes, not at the next
// minute: each source, changed through the app's own service, rebuilds it.
TEST_F(AppWiringWithDownloads, TheSummaryRebuildsOnEveryChangeOfWhatItReads) {
    AppServices& services = *app->services();
    ASSERT_NE(services.summary(), nullptr);
    ASSERT_NE(services.day(), nullptr);
    ASSERT_NE(services.time(), nullptr);
    ASSERT_NE(services.nowPlaying(), nullptr);
    ASSERT_NE(services.music(), nullptr);
    ASSERT_NE(services.downloads(), nullptr);
    ASSERT_NE(services.usage(), nullptr);
    int rebuilds = 0;
    QObject::connect(services.summary(), &SummaryService::changed, [&rebuilds] { ++rebuilds; });
    // The board is read while the panel is open.
    app->notch()->expand();
    ASSERT_EQ(mode(), IslandMode::expanded);
    vetra::test::turnTheLoop();
    // Each change reaches the board in the same turn, except a download, which the watcher
    // sees a moment later (`seen`), and tells the board as it does; the focus comes last,
    // since its clock then ticks on.
    struct Case {
        const char* source;
        std::function<void()> change;
        std::function<bool()> seen;
    };
    const Case cases[] = {
        {"the day",
         [&] {
             DayItem item;
             item.id = QStringLiteral("today:call-the-bank");
             item.title = QStringLiteral("Call the bank");
             services.day()->added(item, QStringLiteral("native-1"));
         },
         {}},
        {"what plays", [&] { services.nowPlaying()->changed(); }, {}},
        {"the app's own player",
         [&] { services.music()->announced().set(NowPlayingInfo{QStringLiteral("Song"), true}); }, {}},
        {"the usage",
         [&] {
             ClaudeUsage::Report report;
             report.week.percent = 42;
             services.usage()->apply(report);
         },
         {}},
        {"the active downloads",
         [&] {
             QFile part(home + QStringLiteral("/Downloads/deck.pdf.part"));
             ASSERT_TRUE(part.open(QIODevice::WriteOnly));
             part.write(QByteArray(100, 'x'));
         },
         [&] { return services.downloads()->active().size() == 1; }},
        {"the time engine", [&] { services.time()->act({TimeAction::plain(TimeAction::Kind::focusStart)}); }, {}},
    };
    for (const Case& c : cases) {
        const int before = rebuilds;
        c.change();
        if (c.seen) {
            ASSERT_TRUE(vetra::test::waitFor(c.seen, 20000)) << c.source;
        }
        EXPECT_GT(rebuilds, before) << "the board was not built again on a change of " << c.source;
    }
    app->notch()->collapse();
}

namespace {
// The app with a state folder of the case's own, set before the app starts its threads: a
// thread starting reads the environment, and a change to it meanwhile can pull the memory
// from under that read.
class AppWiringWithAStateFolder : public AppWiringWithTools {
protected:
    vetra::test::TempDir state;
    ScopedEnv stateHome{"XDG_STATE_HOME", state.path().toUtf8()};
};
} // namespace

// The data page's erase takes the time state with the rest: the run's engine lets go of its
// alarm, timer and paused focus, no file of the app's table is left in the data folder but
// the emptied store, and the next start's engine over that folder begins from nothing.
TEST_F(AppWiringWithAStateFolder, AnEraseTakesTheAlarmsAndTimersWithIt) {
    TimeEngine& time = *app->services()->time();
    time.act({TimeAction::alarmAdd(23, 50, QString(), {}), TimeAction::timerSet(30000),
              TimeAction::plain(TimeAction::Kind::timerStart), TimeAction::plain(TimeAction::Kind::focusStart),
              TimeAction::plain(TimeAction::Kind::focusPause)});
    time.flush();
    const QString dataDir = VetraStore::defaultDir();
    const QString file = QDir(dataDir).filePath(QStringLiteral("time.json"));
    ASSERT_TRUE(QFile::exists(file)) << "the run wrote its alarms";

    DataFilesModel::Deps d = DataFilesModel::forApp(*app->services()->connections(), *app->services()->store());
    d.restart = [] {};
    DataFilesModel data(std::move(d));
    ASSERT_TRUE(QCoro::waitFor(data.erase()).ok);
    EXPECT_TRUE(time.state().alarms.isEmpty());
    EXPECT_FALSE(time.state().timer.endsAt);
    EXPECT_EQ(time.state().focus.leftMs, TimeTool::load(std::nullopt, Clock::now(), LocalCal::current()).focus.leftMs);
    const QStringList left = QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& path : DataFolder::ownPaths(dataDir, state.path()).mid(1))
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString() << " in " << left.join(", ").toStdString();
    // Whatever the run does before it starts again stays out of the folder.
    time.act({TimeAction::alarmAdd(7, 0, QString(), {}), TimeAction::plain(TimeAction::Kind::timerStart)});
    time.flush();
    EXPECT_FALSE(QFile::exists(file));

    TimeEngine::Deps next;
    next.file = file;
    TimeEngine restarted(std::move(next));
    EXPECT_TRUE(restarted.state().alarms.isEmpty());
    EXPECT_FALSE(restarted.state().timer.endsAt);
    EXPECT_FALSE(restarted.state().ringing);
}

// The data page's erase leaves nothing of the run's to come back: at the next minute the
// erased "every minute" trigger does not fire and nothing is written back to the store, which
// stays empty; the app starts again once the page has said so.
TEST_F(AppWiringWithAStateFolder, AnEraseStaysErasedUntilTheAppStartsAgain) {
    SchedulerService& scheduler = *app->services()->scheduler();
    EXPECT_TRUE(run("create_trigger", R"({"phrase":"every minute","action":"stretch"})").startsWith("Set: stretch"));
    ASSERT_EQ(scheduler.triggers().size(), 1);
    ASSERT_TRUE(scheduler.armedAt(SchedulerService::Slot::triggers));
    QStringList fired;
    QObject::connect(&scheduler, &SchedulerService::firing, &handBack,
                     [&fired](const SchedulerService::Fire& f) { fired.append(f.title); });
    int restarts = 0;
    DataFilesModel::Deps d = DataFilesModel::forApp(*app->services()->connections(), *app->services()->store());
    d.restart = [&restarts] { ++restarts; };
    DataFilesModel data(std::move(d));
    const MoveResult r = QCoro::waitFor(data.erase());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Erased. Pindle starts again now, from the welcome."));
    QFile file(VetraStore::shared().file());
    const auto bytes = [&file] {
        file.close();
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    EXPECT_EQ(bytes(), "{}\n");
    EXPECT_TRUE(scheduler.triggers().isEmpty()) << "the run's scheduler lets go of what it read";
    EXPECT_FALSE(scheduler.armedAt(SchedulerService::Slot::triggers));

    // The next minute, and a little more, as the run goes on.
    const double minute = (std::floor(Clock::now() / 60000) + 1) * 60000;
    vetra::test::waitFor([&] { return Clock::now() > minute + 2000; }, 65000);
    EXPECT_TRUE(fired.isEmpty()) << fired.join(", ").toStdString();
    EXPECT_EQ(bytes(), "{}\n") << "nothing was written back";
    EXPECT_TRUE(VetraStore::shared().read().isEmpty());
    // What the run does now keeps nothing either.
    run("create_trigger", R"({"phrase":"every minute","action":"again"})");
    EXPECT_EQ(bytes(), "{}\n");
    EXPECT_EQ(restarts, 1);
}
