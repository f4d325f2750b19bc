// The app's services over a store of their own, a sync server on 127.0.0.1, their own panel
// context and a visibility whose sleep is driven by hand: how the sync service they build is
// joined to waking, to the panel's openings and to the setup report, that the approval
// listener they build is theirs alone, and that none of those is left once the services go.
#include "VetraNative/App/AppServices.h"
#include "VetraNative/App/AppServicesDeps.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Setup/DataFilesPage.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/Setup/Services/SetupSync.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Time/TimeEngine.h"

#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/LocalHTTP.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

using namespace vetra;
using test::LocalHTTP;

namespace {

Visibility::Deps handDriven(ScreenSleep& screens) {
    Visibility::Deps d;
    d.screens = &screens;
    d.offscreen = true;
    return d;
}

struct ServicesRig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    LocalHTTP server;
    NetworkHTTP http;
    ScreenSleep screens;
    Visibility visibility{handDriven(screens)};
    TileContext ctx;

    ServicesRig() {
        server.answer = [](const LocalHTTP::Seen& s) {
            if (s.path.startsWith("/sync/tasks/pull"))
                return LocalHTTP::Reply{200, R"({"tasks":[],"now":"2025-03-12T12:00:01.000Z"})"};
            if (s.path.startsWith("/sync/notes/pull"))
                return LocalHTTP::Reply{200, R"({"notes":[],"now":"2025-03-12T12:00:02.000Z"})"};
            return LocalHTTP::Reply{200, "{}"};
        };
    }
    AppServices::Deps deps(bool withServer) {
        AppServices::Deps d;
        d.ctx = &ctx;
        d.visibility = &visibility;
        d.tasks.store = &store;
        if (withServer) {
            SyncService::Deps sync;
            sync.store = &store;
            sync.http = &http;
            sync.apiURL = server.url();
            sync.host = QStringLiteral("test-box");
            sync.debounceMs = 50;
            sync.openRefreshMs = 0;
            d.sync = std::move(sync);
        }
        return d;
    }
    void wake() {
        emit screens.sleeping(true);
        emit screens.sleeping(false);
    }
};

bool passed(const AppServices& services, int passes) {
    return test::waitFor([&] { return services.sync()->passes() == passes && !services.sync()->running(); });
}

} // namespace

TEST(AppServices, SyncPassesAtStartOnEveryWakeAndAtPanelOpenings) {
    ServicesRig rig;
    AppServices services(rig.deps(true));
    ASSERT_NE(services.sync(), nullptr);
    rig.wake();
    rig.ctx.setPanelOpen(true);
    test::turnTheLoop();
    EXPECT_TRUE(rig.server.seen.isEmpty()) << "nothing runs before the sync step starts it";

    services.startSync();
    ASSERT_TRUE(passed(services, 1));
    rig.wake();
    ASSERT_TRUE(passed(services, 2));
    rig.ctx.setPanelOpen(false);
    test::turnTheLoop();
    EXPECT_EQ(services.sync()->passes(), 2) << "closing the panel starts no pass";
    rig.ctx.setPanelOpen(true);
    ASSERT_TRUE(passed(services, 3));
}

TEST(AppServices, TheSetupReportReadsSyncAndItsTryNowRunsAPass) {
    ServicesRig rig;
    AppServices services(rig.deps(true));
    // The setup model over the services as the root builds it.
    SetupModel setup(setupDepsOf(services));
    services.startSync();
    ASSERT_TRUE(passed(services, 1));
    ASSERT_EQ(setup.sync.data(), services.sync());
    const SyncStatus status = services.sync()->status();
    ASSERT_TRUE(status.lastSuccessAt.has_value());
    EXPECT_EQ(
        SetupSync::state(setup, QStringLiteral("https://sync.example")),
        (Truth::SyncSignal{QStringLiteral("https://sync.example"), status.lastSuccessAt, 0, std::nullopt}));
    bool ran = false;
    [](SetupModel* setup, bool* ran) -> QCoro::Task<> {
        co_await SetupSync::syncNow(setup);
        *ran = true;
    }(&setup, &ran);
    ASSERT_TRUE(test::waitFor([&] { return ran; }));
    EXPECT_EQ(services.sync()->passes(), 2);
}

TEST(AppServices, GoneServicesLeaveTheReportWithoutSyncAndHearNoWake) {
    ServicesRig rig;
    std::unique_ptr<SetupModel> setup;
    {
        AppServices services(rig.deps(true));
        setup = std::make_unique<SetupModel>(setupDepsOf(services));
        services.startSync();
        ASSERT_TRUE(passed(services, 1));
        ASSERT_FALSE(setup->sync.isNull());
    }
    EXPECT_TRUE(setup->sync.isNull());
    EXPECT_FALSE(SetupSync::state(*setup, QStringLiteral("https://sync.example")).has_value());
    const qsizetype seen = rig.server.seen.size();
    rig.wake();
    rig.ctx.setPanelOpen(true);
    test::turnTheLoop();
    EXPECT_EQ(rig.server.seen.size(), seen);
}

TEST(AppServices, WithoutASyncServerThereIsNoSyncAndTheReportHasNone) {
    ServicesRig rig;
    AppServices services(rig.deps(false));
    SetupModel setup(setupDepsOf(services));
    EXPECT_EQ(services.sync(), nullptr);
    services.startSync();
    rig.wake();
    rig.ctx.setPanelOpen(true);
    test::turnTheLoop();
    EXPECT_FALSE(SetupSync::state(setup, QStringLiteral("https://sync.example")).has_value());
    bool ran = false;
    [](SetupModel* setup, bool* ran) -> QCoro::Task<> {
        co_await SetupSync::syncNow(setup);
        *ran = true;
    }(&setup, &ran);
    EXPECT_TRUE(ran) << "Try now is done at once without a sync service";
    test::turnTheLoop();
    EXPECT_TRUE(rig.server.seen.isEmpty());
}

TEST(AppServices, TheApprovalListenerTheyBuildTakesHooksUntilTheyGo) {
    ServicesRig rig;
    const QString socket = rig.dir.file(QStringLiteral("run/approve.sock"));
    const auto reaches = [&] {
        QLocalSocket hook;
        hook.connectToServer(socket);
        return hook.waitForConnected(2000);
    };
    {
        AppServices::Deps deps = rig.deps(false);
        deps.approvals.socketPath = [socket] { return socket; };
        AppServices services(std::move(deps));
        EXPECT_FALSE(services.approvals().listening()) << "built, not started";
        ASSERT_TRUE(services.approvals().start());
        EXPECT_TRUE(reaches());
    }
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(reaches());
}

// The bots' switch in the panel's context starts and stops the run's own bot asks, which also
// start with the approval listener; once the services are gone the switch reaches none.
TEST(AppServices, TheBotsSwitchStartsAndStopsTheRunsOwnBotAsks) {
    ServicesRig rig;
    const QString home = rig.dir.path();
    const QString app = home + QStringLiteral("/Grok Bot");
    ASSERT_TRUE(QDir().mkpath(app));
    const QString socket = rig.dir.file(QStringLiteral("run/approve.sock"));
    {
        AppServices::Deps deps = rig.deps(false);
        deps.approvals.socketPath = [socket] { return socket; };
        DuzaZedAsks::Deps asks;
        asks.ctx = &rig.ctx;
        asks.home = home;
        asks.dataHome = home + QStringLiteral("/.local/share");
        asks.appFolder = [app] { return app; };
        asks.watch = [](const QString&, std::function<void(const std::optional<QString>&)>,
                        std::function<void()>) -> std::optional<BotsLive::Cancel> { return [] {}; };
        deps.botAsks = std::move(asks);
        AppServices services(std::move(deps));
        ASSERT_NE(services.botAsks(), nullptr);
        EXPECT_FALSE(services.botAsks()->running()) << "built, not started";
        ASSERT_TRUE(services.approvals().start());
        EXPECT_TRUE(services.botAsks()->running()) << "started with the listener";
        rig.ctx.setShowBots(false);
        EXPECT_FALSE(services.botAsks()->running());
        rig.ctx.setShowBots(true);
        EXPECT_TRUE(services.botAsks()->running());
    }
    EXPECT_FALSE(QObject::disconnect(&rig.ctx, &TileContext::showBotsChanged, nullptr, nullptr))
        << "the switch reaches no asks of a run that is gone";
    rig.ctx.setShowBots(false);
}

// The live line the services build reads the run's own time engine; the nudges wait on the
// run's own screens and time engine, and the eyes countdown stands on that live line: each
// real, and handed in as they are built.
TEST(AppServices, TheNudgesWaitOnTheRunsScreensAndTimeAndCountDownOnItsLiveLine) {
    ServicesRig rig;
    TimeEngine::Deps time;
    time.file = rig.dir.file(QStringLiteral("time.json"));
    TimeEngine engine(std::move(time));
    const LocalCal zurich(QByteArrayLiteral("Europe/Zurich"));
    double clock = zurich.make(2025, 5, 10, 10, 0, 0);
    test::RecordingPill pill{rig.ctx};
    pill.answer = [](const PeekAsk& ask) {
        if (ask.shown) ask.shown();
        return true;
    };
    const QList<PeekAsk>& asks = pill.asks;
    AppServices::Deps deps = rig.deps(false);
    deps.time = &engine;
    deps.wellbeing.store = &rig.store;
    deps.wellbeing.tiles = &rig.ctx;
    deps.wellbeing.now = [&clock] { return clock; };
    deps.wellbeing.calendar = [zurich] { return zurich; };
    AppServices services(std::move(deps));
    WellbeingService& nudges = services.wellbeing();
    EXPECT_EQ(nudges.block(), NudgeClock::Block::none);
    EXPECT_FALSE(services.live().taken());
    engine.act({TimeAction::timerSet(60000), TimeAction::plain(TimeAction::Kind::timerStart)});
    EXPECT_TRUE(services.live().taken()) << "the run's live line reads the run's time engine";
    engine.act(TimeAction::plain(TimeAction::Kind::timerReset));
    EXPECT_FALSE(services.live().taken());

    engine.act(TimeAction::plain(TimeAction::Kind::focusStart));
    EXPECT_EQ(nudges.block(), NudgeClock::Block::focus) << "the run's focus run holds the nudges";
    engine.act(TimeAction::plain(TimeAction::Kind::focusReset));
    EXPECT_EQ(nudges.block(), NudgeClock::Block::none);
    emit rig.screens.saverActive(true);
    EXPECT_EQ(nudges.block(), NudgeClock::Block::away) << "the run's screens are off";
    emit rig.screens.saverActive(false);
    EXPECT_EQ(nudges.block(), NudgeClock::Block::none);

    nudges.start();
    nudges.update([](WellbeingSettings& s) {
        s.started = true;
        s.eyes = true;
        s.water = s.stand = false;
    });
    clock += 30 * 60000.0;
    nudges.tick();
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].id, QStringLiteral("wellbeing-eyes"));
    ASSERT_TRUE(nudges.countingDown());
    ASSERT_TRUE(services.live().lent().has_value()) << "the countdown is on the run's live line";
    EXPECT_EQ(services.live().lent()->kind, IslandLive::Kind::break_);
    EXPECT_EQ(services.live().lent()->text, QStringLiteral("0:20"));
    asks[0].approve();
    EXPECT_FALSE(services.live().lent().has_value()) << "the answer gives the line back";
}

// The root's first part (the bar, the session store, the approval hook's setup and the bots
// hub) stands before its services are built, the hub made once at the first step; the services
// built later publish to that bar and the setup model reads those very parts, which go with
// the root after its services.
TEST(AppServices, TheFirstPartStandsBeforeTheServicesWhichReadIt) {
    ServicesRig rig;
    int hubsMade = 0;
    AppServices::First first;
    first.bar = std::make_unique<BarHooks>();
    first.sessions = std::make_unique<SessionStore>();
    ApproveSetup::Deps hook;
    hook.home = rig.dir.path();
    first.approveSetup = std::make_unique<ApproveSetup>(std::move(hook));
    first.bots = [&](Connections*) {
        ++hubsMade;
        BotsHub::Deps bots;
        bots.ctx = &rig.ctx;
        bots.home = rig.dir.path();
        bots.dataHome = rig.dir.file(QStringLiteral(".local/share"));
        bots.appFolder = [home = rig.dir.path()] { return home + QStringLiteral("/Grok Bot"); };
        bots.watch = [](const QString&, std::function<void(const std::optional<QString>&)>,
                        std::function<void()>) -> std::optional<BotsLive::Cancel> { return [] {}; };
        return std::make_unique<BotsHub>(std::move(bots));
    };
    QPointer<BarHooks> bar;
    QPointer<SessionStore> sessions;
    QPointer<ApproveSetup> approveSetup;
    QPointer<BotsHub> hub;
    QPointer<TileRegistry> tiles;
    {
        AppServices root(std::move(first));
        EXPECT_FALSE(root.built());
        ASSERT_NE(root.bar(), nullptr);
        ASSERT_NE(root.sessionStore(), nullptr);
        ASSERT_NE(root.approveSetup(), nullptr);
        EXPECT_EQ(root.bots(), nullptr) << "the hub comes at the first step";
        root.startBots();
        root.startBots();
        EXPECT_EQ(hubsMade, 1);
        ASSERT_NE(root.bots(), nullptr);
        bar = root.bar();
        sessions = root.sessionStore();
        approveSetup = root.approveSetup();
        hub = root.bots();

        AppServices::Deps deps = rig.deps(false);
        deps.clock.panelOpen = [] { return true; };
        root.build(std::move(deps));
        ASSERT_TRUE(root.built());
        tiles = &root.tiles();
        root.build(rig.deps(false));
        EXPECT_EQ(&root.tiles(), tiles.data()) << "built once";
        EXPECT_EQ(root.bar(), bar.data());
        EXPECT_EQ(root.bots(), hub.data());
        const SetupModel::Deps setup = setupDepsOf(root);
        EXPECT_EQ(setup.approveSetup, approveSetup.data());
        EXPECT_EQ(setup.bots, hub.data());
        EXPECT_EQ(setup.sessions, sessions.data());
        // The pill's clock tells the first part's bar the weekday and time.
        root.clock().tick();
        EXPECT_TRUE(bar->clock().has_value());
    }
    EXPECT_TRUE(tiles.isNull());
    EXPECT_TRUE(bar.isNull());
    EXPECT_TRUE(sessions.isNull());
    EXPECT_TRUE(approveSetup.isNull());
    EXPECT_TRUE(hub.isNull());
}

// The weather's first reading (here the time zone it asks) is not part of the start: it waits
// until the first window has painted.
// Each run's root makes its own connections hub, at the step that starts it: the key one
// run's setup saves is kept in that run's vault, and another root's setup rows and data page
// do not see it.
TEST(AppServices, EachRootsConnectionsHubIsItsOwn) {
    ServicesRig rig;
    const auto rootWithHub = [] {
        AppServices::First first;
        first.connections = &ConnectionsHub::forApp;
        return std::make_unique<AppServices>(std::move(first));
    };
    std::unique_ptr<AppServices> one = rootWithHub();
    std::unique_ptr<AppServices> other = rootWithHub();
    EXPECT_EQ(one->connections(), nullptr) << "the hub comes at its step";
    one->startConnections();
    other->startConnections();
    Connections* first = one->connections();
    ASSERT_NE(first, nullptr);
    one->startConnections();
    EXPECT_EQ(one->connections(), first) << "a second start makes no second hub";
    ASSERT_NE(other->connections(), nullptr);
    EXPECT_NE(other->connections(), first);

    SetupModel::Deps oneDeps = setupDepsOf(*one);
    SetupModel::Deps otherDeps = setupDepsOf(*other);
    ASSERT_EQ(oneDeps.connections, first);
    SetupModel oneSetup(oneDeps);
    SetupModel otherSetup(otherDeps);
    const QString token = QStringLiteral("ha-token-of-one-run");
    oneSetup.setDraft(QStringLiteral("home_assistant:HOME_ASSISTANT_URL"), rig.server.url());
    oneSetup.setDraft(QStringLiteral("home_assistant:HOME_ASSISTANT_TOKEN"), token);
    QCoro::waitFor(oneSetup.saveRow(QStringLiteral("home_assistant")));

    EXPECT_EQ(oneSetup.hub().get(QStringLiteral("HOME_ASSISTANT_TOKEN")), token);
    EXPECT_EQ(other->connections()->get(QStringLiteral("HOME_ASSISTANT_TOKEN")), std::nullopt);
    // The data page counts the keys of its own run's vault.
    EXPECT_TRUE(DataFilesModel::gather(&oneSetup.hub(), oneSetup.store()).vault.exists);
    EXPECT_FALSE(DataFilesModel::gather(&otherSetup.hub(), otherSetup.store()).vault.exists);
    const auto homeRow = [](const QList<ConnectionView>& views) {
        for (const ConnectionView& v : views)
            if (v.id == ConnectionId::home_assistant) return v.state;
        return ConnectionState::error;
    };
    EXPECT_NE(homeRow(oneSetup.loadViews()), ConnectionState::not_set_up);
    EXPECT_EQ(homeRow(otherSetup.loadViews()), ConnectionState::not_set_up);
}

TEST(AppServices, TheWeathersFirstReadingWaitsForTheFirstFrame) {
    FirstFrame::resetForTesting();
    ServicesRig rig;
    AppServices::Deps d = rig.deps(false);
    int asked = 0;
    WeatherService::Deps weather;
    weather.store = &rig.store;
    weather.http = &rig.http;
    weather.now = [] { return 1.7e12; };
    weather.zone = [&asked] {
        ++asked;
        return QByteArray();
    };
    d.weather = std::move(weather);
    AppServices services(std::move(d));
    services.start();
    test::turnTheLoop();
    EXPECT_EQ(asked, 0) << "the weather read before anything painted";
    QWidget window;
    window.resize(40, 40);
    window.show();
    EXPECT_TRUE(test::waitFor([&] { return asked > 0; }));
    FirstFrame::resetForTesting();
}
