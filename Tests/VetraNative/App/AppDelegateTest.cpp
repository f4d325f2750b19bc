#include "VetraNative/App/AppDelegate.h"

#include "Support/ContextStandIns.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/App/AppServicesDeps.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/Views/BotsScreen.h"
#include "VetraNative/Bots/Views/BotsTile.h"
#include "VetraNative/Day/Views/RemindersTile.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Day/Views/TodayTile.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/GitHub/Views/GitHubTile.h"
#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Mail/MailService.h"
#include "VetraNative/Mail/Views/LocalMailTile.h"
#include "VetraNative/Mail/Views/MailTile.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/Views/NotesTile.h"
#include "VetraNative/Panel/Agents/AgentsScreen.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Summary/SummaryService.h"
#include "VetraNative/Summary/Views/SummaryTile.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/System/Views/SystemTile.h"
#include "VetraNative/Usage/Views/ClaudeUsageTile.h"

#include "FreedMemoryHold.h"
#include "Support/EventLoop.h"
#include "VetraNative/Home/HomeCardModel.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Home/Views/HomeTile.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/MusicTile.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchLive.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Panel/Kit/Input.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Sessions/NotchHideStore.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Shelf/Views/ShelfTiles.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/System/Views/DownloadsTile.h"
#include "VetraNative/System/Views/WeatherTile.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/Time/RingChimePlayer.h"
#include "VetraNative/Time/TimeEngine.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Voice/Views/VetraTile.h"
#include "VetraNative/Wellbeing/Views/WellbeingTile.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <optional>

using namespace vetra;
using vetra::test::ScopedEnv;

// Runs the whole start-up in this process over a private data folder, where the shared store
// is moved for this case.
TEST(AppDelegateStart, HeadlessLaunchesOnceWithOgAndNoGlassWhateverIsStored) {
    vetra::test::ScopedTestStore data;
    data.dir().write(QStringLiteral("vetra-store.json"),
                     R"({"storeVersion":2,"theme":"dark","themeStyle":"mono","skin":"aqua","liquidGlass":true,"firstRunSeen":true})");
    ScopedEnv headless("VETRA_HEADLESS", QByteArray("1"));
    Env::resetForTesting();
    ASSERT_EQ(VetraStore::shared().file(), data.dir().file(QStringLiteral("vetra-store.json")));

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.hasLaunched());
    EXPECT_TRUE(delegate.onboardedBefore());
    EXPECT_EQ(delegate.keyActions().size(), 6);

    auto& theme = ThemeController::shared();
    EXPECT_EQ(theme.pref(), ThemePref::dark);
    EXPECT_EQ(theme.style(), ThemeStyle::mono);
    EXPECT_EQ(theme.skin(), Skin::og);
    EXPECT_FALSE(theme.liquidGlass());
    // The stored choices are left as they were.
    EXPECT_EQ(VetraStore::shared().value(QStringLiteral("skin"))->string(), QStringLiteral("aqua"));
    Env::resetForTesting();
}

namespace {
// Something with focus in a window of the app that answers the edit keys.
class CopyProbe : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int copies = 0;
public slots:
    void copy() { ++copies; }
};
} // namespace

// The key menu reaches the notch window: Ctrl+C in it runs "copy" on what has the focus.
TEST(AppDelegateStart, TheNotchWindowTakesTheKeyMenu) {
    vetra::test::ScopedTestStore data;
    ScopedEnv offscreen("VETRA_OFFSCREEN", QByteArray("1"));
    ScopedEnv noWelcome("VETRA_NO_WELCOME", QByteArray("1"));
    Env::resetForTesting();
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        NotchPanel* panel = delegate.notchPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(delegate.notch(), nullptr);
        EXPECT_EQ(panel->actions(), delegate.keyActions());

        auto* probe = new CopyProbe(panel);
        probe->setFocusPolicy(Qt::StrongFocus);
        probe->show();
        panel->show();
        panel->acceptFocus(true); // as a summoned shelf's lease does
        panel->activateWindow();
        ASSERT_TRUE(vetra::test::waitFor([&] { return panel->isActiveWindow(); }, 3000));
        probe->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), probe);
        // A key press sent in-process goes to the window's shortcuts first, as a typed one does.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        QApplication::sendEvent(probe, &press);
        EXPECT_EQ(probe->copies, 1);
    }
    Env::resetForTesting();
}

namespace {
// Counts the paints of the window it watches.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct OffscreenStart {
    vetra::test::ScopedTestStore data;
    ScopedEnv offscreen{"VETRA_OFFSCREEN", QByteArray("1")};
    ScopedEnv noWelcome{"VETRA_NO_WELCOME", QByteArray("1")};
    OffscreenStart() { Env::resetForTesting(); }
    ~OffscreenStart() { Env::resetForTesting(); }
};
} // namespace

// The start shows the pill first: the panel's views (its bar, screens and tiles) are built once
// the start has settled, a while after the pill's first frame, not with it.
TEST(AppDelegateStart, ThePillIsDrawnBeforeThePanelsTilesAreBuilt) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    NotchPanel* pill = delegate.notchPanel();
    PanelView* view = delegate.panelView();
    ASSERT_NE(pill, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_FALSE(view->built());
    EXPECT_EQ(view->tree(), nullptr);
    EXPECT_TRUE(view->findChildren<TileFrame*>().isEmpty());

    PaintCount count;
    pill->installEventFilter(&count);
    int paintsWhenBuilt = -1;
    qsizetype tilesWhenBuilt = 0;
    QObject::connect(view, &PanelView::treeBuilt, view, [&] {
        paintsWhenBuilt = count.paints;
        tilesWhenBuilt = view->findChildren<TileFrame*>().size();
    });
    // The pill's first frame, and the turns after it, go without the panel.
    ASSERT_TRUE(vetra::test::waitFor([&] { return count.paints >= 1; }));
    vetra::test::turnTheLoop();
    EXPECT_FALSE(view->built()) << "the hidden panel was built with the pill's first frame";
    ASSERT_TRUE(vetra::test::waitFor([&] { return view->built(); }));
    EXPECT_GE(paintsWhenBuilt, 1);
    EXPECT_GT(tilesWhenBuilt, 0);
    ASSERT_NE(view->bar(), nullptr);
    EXPECT_EQ(view->tree()->geometry(), view->rect());
}

// A panel opened before the pill has drawn (a start that opens at once) builds its views as
// it opens, so the island never opens onto an empty panel.
TEST(AppDelegateStart, OpeningBeforeThePillsFirstFrameBuildsThePanel) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    PanelView* view = delegate.panelView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(delegate.notch(), nullptr);
    ASSERT_FALSE(view->built());
    IslandView* island = delegate.notchPanel()->island();
    ASSERT_NE(island, nullptr);
    std::optional<bool> builtAsTheIslandOpened;
    island->onMode = [&](IslandMode mode) {
        if (mode == IslandMode::expanded) builtAsTheIslandOpened = view->built();
    };
    delegate.notch()->expand();
    island->onMode = nullptr;
    EXPECT_EQ(builtAsTheIslandOpened, std::optional(true));
    EXPECT_TRUE(view->built());
    EXPECT_FALSE(view->findChildren<TileFrame*>().isEmpty());
    // The turn after the first frame finds nothing left to build.
    PanelView::connect(view, &PanelView::treeBuilt, view, [] { ADD_FAILURE() << "built twice"; });
    vetra::test::turnTheLoop();
}

// The agents screen of the panel the start builds answers through the approval listener of
// the same start, the one that listens on the hook socket.
TEST(AppDelegateStart, ThePanelsAgentsScreenAnswersThroughTheStartsApprovals) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    PanelView* view = delegate.panelView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(delegate.services(), nullptr);
    view->ensureBuilt();
    auto* agents = view->findChild<AgentsScreen*>();
    ASSERT_NE(agents, nullptr);
    EXPECT_EQ(agents->approvals(), &delegate.services()->approvals());
    EXPECT_TRUE(delegate.services()->approvals().listening());
}

// The bots switch on the start's panel context is stored in the settings, and the next start's
// context begins from what was stored.
TEST(AppDelegateStart, TheBotsSwitchIsStored) {
    OffscreenStart start;
    {
        AppDelegate delegate;
        ASSERT_TRUE(delegate.ctx().showBots());
        delegate.ctx().setShowBots(false);
        EXPECT_FALSE(AppSettings().showBots());
    }
    AppDelegate again;
    EXPECT_FALSE(again.ctx().showBots());
    again.ctx().setShowBots(true);
    EXPECT_TRUE(AppSettings().showBots());
}

// Two starts one after the other in one process: each registers its tiles afresh in a
// registry of its own, which its panel and the panel's context read, and which goes with the
// start, so no tile is left bound to services that are gone.
TEST(AppDelegateStart, EachStartHasTilesOfItsOwnThatGoWithIt) {
    OffscreenStart start;
    const auto idsOf = [](const QList<Tile*>& tiles) {
        QStringList ids;
        for (const Tile* t : tiles) ids << t->spec().id;
        return ids;
    };
    // For each tile held by a service of the run: the service the tile reads, and the run's.
    struct Binding {
        QString tile;
        QObject* read = nullptr;
        QObject* owned = nullptr;
    };
    const auto bindings = [](const AppDelegate& run) {
        const TileRegistry& tiles = run.services()->tiles();
        const auto find = [&](const char* id) -> Tile* {
            for (Tile* t : tiles.all())
                if (t->spec().id == QLatin1String(id)) return t;
            return nullptr;
        };
        auto* weather = dynamic_cast<WeatherTile*>(find("weather"));
        auto* downloads = dynamic_cast<DownloadsTile*>(find("downloads"));
        auto* wellbeing = dynamic_cast<WellbeingTile*>(find("wellbeing"));
        auto* vetra = dynamic_cast<VetraTile*>(find("vetra"));
        auto* github = dynamic_cast<GitHubTile*>(find("github"));
        auto* summary = dynamic_cast<SummaryTile*>(find("summary"));
        auto* notes = dynamic_cast<NotesTile*>(find("notes"));
        auto* mail = dynamic_cast<MailTile*>(find("mail"));
        auto* localMail = dynamic_cast<LocalMailTile*>(find("applemail"));
        const auto hubOf = [&](const char* id) -> ShelfHub* {
            const Tile* tile = find(id);
            return tile ? ShelfTilesNative::hubOf(*tile) : nullptr;
        };
        auto* usage = dynamic_cast<ClaudeUsageTile*>(find("claude-usage"));
        auto* mac = dynamic_cast<SystemTile*>(find("mac"));
        auto* today = dynamic_cast<TodayTile*>(find("today"));
        auto* reminders = dynamic_cast<RemindersTile*>(find("reminders"));
        auto* time = dynamic_cast<TimeTile*>(find("time"));
        auto* music = dynamic_cast<MusicTile*>(find("music"));
        auto* home = dynamic_cast<HomeTile*>(find("home"));
        auto* bots = dynamic_cast<BotsTile*>(find("bots"));
        NowPlayingService* nowPlaying = run.services()->nowPlaying();
        WellbeingService* nudges = &run.services()->wellbeing();
        DayService* day = run.services()->day();
        SetupModel* setupModel = run.services()->setup();
        // A run without its setup model fails on the rows below rather than here.
        static auto* none = new SetupModel;
        SetupModel& setup = setupModel ? *setupModel : *none;
        return QList<Binding>{
            {QStringLiteral("setup window's model"), run.setupWindow() ? &run.setupWindow()->model() : nullptr,
             setupModel},
            {QStringLiteral("setup window bots"), setup.bots.data(), run.bots()},
            {QStringLiteral("setup permissions"), &setup.permissions(), run.services()->permissions()},
            {QStringLiteral("weather"), weather ? &weather->service() : nullptr, run.services()->weather()},
            {QStringLiteral("downloads"), downloads ? &downloads->watcher() : nullptr, run.services()->downloads()},
            {QStringLiteral("wellbeing"), wellbeing ? &wellbeing->service() : nullptr, nudges},
            {QStringLiteral("vetra"), vetra ? vetra->wellbeing() : nullptr, nudges},
            {QStringLiteral("vetra voice"), vetra ? &vetra->voice() : nullptr, run.services()->voice()},
            {QStringLiteral("setup window voice"), setup.voice.data(), run.services()->voice()},
            {QStringLiteral("setup window"), setup.wellbeing.data(), nudges},
            {QStringLiteral("github"), github ? &github->service() : nullptr, run.services()->github()},
            {QStringLiteral("summary"), summary ? &summary->service() : nullptr, run.services()->summary()},
            {QStringLiteral("notes"), notes ? &notes->controller() : nullptr, run.services()->notes()},
            {QStringLiteral("mail"), mail ? &mail->service() : nullptr, run.services()->mail()},
            {QStringLiteral("local mail"), localMail ? &localMail->service() : nullptr, run.services()->localMail()},
            {QStringLiteral("shelf"), hubOf("shelf"), run.services()->shelf()},
            {QStringLiteral("clipboard"), hubOf("clipboard"), run.services()->shelf()},
            {QStringLiteral("sites"), hubOf("sites"), run.services()->shelf()},
            {QStringLiteral("setup window's clipboard"), setup.shelf.data(), run.services()->shelf()},
            {QStringLiteral("claude-usage"), usage ? &usage->service() : nullptr, run.services()->usage()},
            {QStringLiteral("claude-usage codex"), usage ? &usage->codex() : nullptr, run.services()->codexUsage()},
            {QStringLiteral("setup window usage"), setup.usage.data(), run.services()->usage()},
            {QStringLiteral("setup window codex"), setup.codexUsage.data(), run.services()->codexUsage()},
            {QStringLiteral("setup window approval hook"), setup.approveSetup.data(), &run.approveSetup()},
            {QStringLiteral("mac power"), mac ? &mac->power() : nullptr, &run.services()->power()},
            {QStringLiteral("mac devices"), mac ? &mac->devices() : nullptr, &run.services()->devices()},
            {QStringLiteral("mac focus"), mac ? &mac->focus() : nullptr, &run.services()->focus()},
            {QStringLiteral("today"), today ? &today->state().day() : nullptr, day},
            {QStringLiteral("reminders"), reminders ? &reminders->service() : nullptr, run.services()->reminders()},
            {QStringLiteral("vetra day"), vetra ? vetra->day() : nullptr, day},
            {QStringLiteral("vetra reminders"), vetra ? vetra->reminders() : nullptr, run.services()->reminders()},
            {QStringLiteral("setup window day"), setup.day(), day},
            {QStringLiteral("setup window scheduler"), setup.scheduler.data(), run.services()->scheduler()},
            {QStringLiteral("setup window sessions"), setup.sessions.data(), &run.sessions()},
            {QStringLiteral("time"), time ? time->liveLine() : nullptr, &run.services()->live()},
            {QStringLiteral("music player"), music ? music->music() : nullptr, run.services()->music()},
            {QStringLiteral("music now playing"), music ? music->nowPlaying() : nullptr, run.services()->nowPlaying()},
            {QStringLiteral("music pulse"), music ? &music->pulse() : nullptr, &run.services()->musicPulse()},
            {QStringLiteral("setup window now playing"), setup.nowPlaying.data(),
             run.services()->nowPlaying()},
            {QStringLiteral("home card"), home ? &home->card() : nullptr, run.services()->homeCard()},
            {QStringLiteral("home"), home ? &home->card().service() : nullptr, run.services()->home()},
            {QStringLiteral("setup window home"), setup.home.data(), run.services()->home()},
            {QStringLiteral("time engine"), time ? time->engine() : nullptr, run.timeEngine()},
            {QStringLiteral("services' time engine"), run.services()->time(), run.timeEngine()},
            {QStringLiteral("bots"), bots ? &bots->hub() : nullptr, run.bots()},
            {QStringLiteral("assistant's bots"), run.services()->bots(), run.bots()},
            {QStringLiteral("vetra bar"), vetra ? &vetra->bar() : nullptr, &run.barHooks()},
            {QStringLiteral("services' bar"), run.services()->bar(), &run.barHooks()},
            {QStringLiteral("now playing bar"), nowPlaying ? nowPlaying->bar() : nullptr, &run.barHooks()},
            {QStringLiteral("services' panel context"), &run.services()->context(), &run.ctx()},
            {QStringLiteral("tiles' panel context"), &run.services()->tiles().context(), &run.ctx()},
            {QStringLiteral("usage's panel context"), run.services()->usage() ? &run.services()->usage()->context() : nullptr,
             &run.ctx()},
        };
    };
    QPointer<TileRegistry> first;
    QList<QPointer<QObject>> firstServices;
    QStringList firstIds;
    // The first start's memory is not handed out again while the second starts: a tile still
    // bound to a service of the first would otherwise pass whenever the second's took its place.
    std::optional<vetra::test::FreedMemoryHold> firstStartsMemory;
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        ASSERT_NE(delegate.services(), nullptr);
        first = &delegate.services()->tiles();
        firstIds = idsOf(first->all());
        ASSERT_TRUE(firstIds.contains(QStringLiteral("summary")));
        for (const Binding& b : bindings(delegate)) {
            SCOPED_TRACE(b.tile.toStdString());
            ASSERT_NE(b.owned, nullptr);
            EXPECT_EQ(b.read, b.owned);
            firstServices << QPointer<QObject>(b.owned);
        }
        firstStartsMemory.emplace();
    }
    EXPECT_TRUE(first.isNull()) << "the first start's tiles went with it";
    for (const QPointer<QObject>& service : firstServices)
        EXPECT_TRUE(service.isNull()) << "and so did the services they were bound to";

    AppDelegate second;
    second.applicationDidFinishLaunching();
    TileRegistry& tiles = second.services()->tiles();
    EXPECT_EQ(idsOf(tiles.all()), firstIds) << "every tile registered again, none dropped as already there";
    for (const Binding& b : bindings(second)) {
        SCOPED_TRACE(b.tile.toStdString());
        ASSERT_NE(b.owned, nullptr);
        EXPECT_EQ(b.read, b.owned) << "bound to this start's own service";
    }
    ASSERT_EQ(second.ctx().tiles(), &tiles);
    EXPECT_EQ(second.ctx().visibleTiles(), tiles.tiles());
    PanelView* view = second.panelView();
    ASSERT_NE(view, nullptr);
    view->ensureBuilt();
    auto* agents = view->findChild<AgentsScreen*>();
    ASSERT_NE(agents, nullptr);
    EXPECT_EQ(agents->approvals(), &second.services()->approvals());
    // The second start's panel and island read its own bar, bots hub and hidden sessions.
    ASSERT_NE(second.hides(), nullptr);
    EXPECT_EQ(agents->hides(), second.hides());
    auto* botsScreen = view->findChild<BotsScreen*>();
    ASSERT_NE(botsScreen, nullptr);
    EXPECT_EQ(&botsScreen->hub(), second.bots());
    ASSERT_NE(view->bar(), nullptr);
    EXPECT_EQ(&view->bar()->hooks(), &second.barHooks());
    ASSERT_NE(second.notchPanel(), nullptr);
    IslandView* island = second.notchPanel()->island();
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(island->faces().hides(), second.hides());
    EXPECT_EQ(island->clock().barHooks(), &second.barHooks());
    // The second start's rail answers its own panel's rail hooks.
    ASSERT_NE(second.panelModel(), nullptr);
    EXPECT_TRUE(second.panelModel()->rail().send);
    EXPECT_TRUE(second.panelModel()->rail().requestWorkspace);
}

// The pill's clock is the start's own: the clock switch restarts the clock that paints this
// start's island.
TEST(AppDelegateStart, ThePillsClockIsTheStartsOwn) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.notchPanel(), nullptr);
    IslandView* island = delegate.notchPanel()->island();
    ASSERT_NE(island, nullptr);
    const std::optional<QString> stale = QStringLiteral("--:--");
    island->setClock(stale);
    NotchLive::clockChanged();
    EXPECT_NE(island->clockText(), stale) << "the switch restarted the clock that paints this island";
}

// What the time engine rings chimes on the start's own player, until nothing rings.
TEST(AppDelegateStart, TheRingsChimeIsTheStartsOwn) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    TimeEngine* engine = delegate.timeEngine();
    ASSERT_NE(engine, nullptr);
    RingChimePlayer& chime = delegate.services()->chime();
    ASSERT_FALSE(chime.ringing());
    // A timer a moment long goes off on the engine's own deadline.
    engine->act({TimeAction::timerSet(50), TimeAction::plain(TimeAction::Kind::timerStart)});
    ASSERT_TRUE(test::waitFor([&] { return engine->state().ringing.has_value(); }, 10000));
    EXPECT_TRUE(chime.ringing());
    // Nothing rings in the engine: its next change stops the chime.
    engine->act(TimeAction::dismiss);
    EXPECT_FALSE(chime.ringing());
}

// The control bar's microphone holds the start's own assistant, which brings its tile
// forward, and its music button reaches the start's own player, which has nothing to play yet.
TEST(AppDelegateStart, TheBarsMicAndMusicButtonsReachTheStartsAssistantAndPlayer) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.services()->voice(), nullptr);
    ASSERT_NE(delegate.services()->music(), nullptr);
    PanelView* view = delegate.panelView();
    ASSERT_NE(view, nullptr);
    view->ensureBuilt();
    ControlBar* bar = view->bar();
    ASSERT_NE(bar, nullptr);
    TileContext& ctx = delegate.ctx();
    test::RecordingTabs tabs(ctx);

    RoundButton* mic = bar->button(PanelIcon::Kind::mic);
    ASSERT_NE(mic, nullptr);
    EXPECT_TRUE(mic->isVisibleTo(bar)) << "the start has an assistant, so the bar offers its microphone";
    input::press(mic);
    input::release(mic);
    EXPECT_EQ(tabs.ids(), QStringList{QStringLiteral("vetra")});
    // The assistant asks the sound server off the main thread whether it can listen; with no
    // microphone here it says why on the toast. That answer comes before the music button's.
    ASSERT_TRUE(vetra::test::waitFor([&] { return ctx.toastText().has_value(); }, 10000));

    RoundButton* music = bar->button(PanelIcon::Kind::play);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isVisibleTo(bar)) << "the start has a player, so the bar offers its music button";
    input::click(music);
    EXPECT_EQ(ctx.toastText(), QStringLiteral("Search a song to get started"));
}

// The control bar's focus button starts and pauses a focus on the start's own time engine,
// and, while the panel holds the live line, its focus clock counts that focus down.
TEST(AppDelegateStart, TheBarsFocusButtonRunsTheStartsFocus) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    TimeEngine* engine = delegate.timeEngine();
    ASSERT_NE(engine, nullptr);
    PanelView* view = delegate.panelView();
    ASSERT_NE(view, nullptr);
    view->ensureBuilt();
    ControlBar* bar = view->bar();
    ASSERT_NE(bar, nullptr);
    RoundButton* focus = bar->button(PanelIcon::Kind::focus);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisibleTo(bar)) << "the start has a time engine, so the bar offers its focus button";
    ASSERT_FALSE(engine->state().focus.endsAt);

    input::click(focus);
    EXPECT_TRUE(engine->state().focus.endsAt.has_value()) << "a focus runs";
    // With the panel open the live line writes the bar's focus clock.
    IslandLiveService& line = delegate.services()->live();
    line.setPaused(true);
    line.refresh();
    BarHooks& hooks = *delegate.services()->bar();
    EXPECT_TRUE(hooks.focusRunning());
    ASSERT_TRUE(hooks.focusClock().has_value());
    EXPECT_TRUE(hooks.focusClockShape().has_value());
    EXPECT_TRUE(test::waitFor([&] { return focus->toolTip() == QStringLiteral("Stop focus"); }));

    input::click(focus);
    EXPECT_FALSE(engine->state().focus.endsAt.has_value()) << "the focus pauses";
    line.refresh();
    EXPECT_FALSE(hooks.focusRunning());
    line.setPaused(false);
}

// A download that finishes while the app runs reaches both features that hear of it: the
// notch asks whether to show it, and the summary's done log lists it.
TEST(AppDelegateStart, AFinishedDownloadIsAskedAboutAndLoggedAsDone) {
    test::TempDir home;
    const QString downloads = home.path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    ScopedEnv homeEnv{"HOME", home.path().toUtf8()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8()};
    OffscreenStart start;
    VetraStore::shared().write(JSONObject{{QStringLiteral("downloads.watch"), JSONValue(true)}});
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.services()->downloads(), nullptr);
    ASSERT_EQ(delegate.services()->downloads()->folder(), downloads);
    SummaryService* summary = delegate.services()->summary();
    ASSERT_NE(summary, nullptr);
    TileContext& ctx = delegate.ctx();
    test::RecordingPill pill(ctx);
    ASSERT_NE(pill.earlier(), nullptr) << "the start's notch is the context's pill";
    pill.answer = [&pill](const PeekAsk& ask) { return pill.earlier()->peekAsk(ask); };
    // The card is titled with the file's name over the line "Downloaded".
    const auto asked = [&pill] {
        QStringList lines;
        for (const PeekAsk& ask : pill.asks) lines << ask.title + QStringLiteral(" / ") + ask.sub;
        return lines;
    };
    const auto logged = [&] {
        QStringList titles;
        for (const Summary::Item& item : summary->log().items) titles << item.title;
        return titles;
    };
    {
        QFile part(downloads + QStringLiteral("/report.pdf.part"));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(QByteArray(1000, 'x'));
    }
    ASSERT_TRUE(test::waitFor([&] { return delegate.services()->downloads()->active().size() == 1; }));
    ASSERT_TRUE(QFile::rename(downloads + QStringLiteral("/report.pdf.part"), downloads + QStringLiteral("/report.pdf")));
    EXPECT_TRUE(test::waitFor([&] { return !asked().isEmpty() && !logged().isEmpty(); }));
    EXPECT_EQ(asked(), QStringList{QStringLiteral("report.pdf / Downloaded")});
    EXPECT_EQ(logged(), QStringList{QStringLiteral("report.pdf")});
}

// The capability report's "Open Today" opens the running app's panel at the Today tile, over
// the panel that start built.
TEST(AppDelegateStart, TheReportsTileFixOpensThePanelAtThatTile) {
    OffscreenStart start;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.notch(), nullptr);
    TileContext& ctx = delegate.ctx();
    ctx.setActiveTab(QStringLiteral("music"));
    ctx.setScreen(PanelScreenState{PanelScreen::agents, std::nullopt});
    // The run's own setup model, whose pages ask the run's shell.
    ASSERT_NE(delegate.services(), nullptr);
    ASSERT_NE(delegate.services()->setup(), nullptr);
    SetupModel& model = *delegate.services()->setup();
    model.hooks.truth = []() -> QCoro::Task<SetupTruth> {
        SetupTruth::Row row;
        row.id = QStringLiteral("tasks");
        row.name = QStringLiteral("Tasks");
        row.fix = SetupTruth::Row::Fix{SetupTruth::Row::FixKind::card, QStringLiteral("today"),
                                       QStringLiteral("Open Today")};
        co_return SetupTruth{{row}, QString(), {}};
    };
    bool read = false;
    [](SetupModel& m, bool& done) -> QCoro::Task<> {
        co_await m.refreshTruth();
        done = true;
    }(model, read);
    ASSERT_TRUE(test::waitFor([&] { return read; }));
    std::unique_ptr<QWidget> page(SetupPageViews::truth({}, model, nullptr));
    QAbstractButton* fix = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (fix = page->findChild<QAbstractButton*>(QStringLiteral("fix"))); }));
    fix->click();
    EXPECT_TRUE(test::waitFor([&] { return delegate.notchPanel()->island()->mode() == IslandMode::expanded; }));
    EXPECT_EQ(ctx.activeTab(), QStringLiteral("today"));
    EXPECT_EQ(ctx.screen().screen, PanelScreen::workspace);
}

#include "AppDelegateTest.moc"
