// The Home tile and its cells, offscreen, over the home service with the demo home, a staged
// picture or the fake hub.
#include "../HomeRig.h"
#include "Support/Shots.h"
#include "VetraCore/Home/HomeSimulator.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Home/Views/HomeCells.h"
#include "VetraNative/Home/Views/HomeTile.h"
#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/PartMotionRig.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "../../Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QImage>
#include <QLineEdit>

using namespace vetra;
using namespace vetra::test;

namespace {

struct TileFixture {
    ServiceRig rig;
    std::unique_ptr<HomeCardModel> card;
    std::unique_ptr<HomeTile> tile;
    TileContext ctx;
    QStringList opened;

    void make(HomeCardModel::View view = HomeCardModel::View::devices) {
        if (!rig.service) rig.make();
        card = std::make_unique<HomeCardModel>(*rig.service, rig.store, view);
        tile = std::make_unique<HomeTile>(*card, ctx);
        tile->openUrl = [this](const QString& url) { opened.append(url); };
    }
    void demo() {
        rig.store.write(JSONObject{{HomeService::demoKey, true}});
        rig.make();
        rig.refresh();
        make();
    }
    std::unique_ptr<HomeBody> body() {
        auto b = std::make_unique<HomeBody>(*tile);
        b->resize(360, 520);
        return b;
    }    // A shown body over a staged home: the demo home's devices (none with an Alexa view).
    std::unique_ptr<HomeBody> staged(const QStringList& asks, const std::optional<AlexaView>& alexa,
                                     HomeCardModel::View view = HomeCardModel::View::devices) {
        rig.make();
        rig.service->stageForRender(asks, alexa, alexa ? QList<Device>{} : HomeSimulator::seedIndianHome());
        make(view);
        auto b = body();
        b->show();
        return b;
    }
};

template <class W> QList<W*> all(QWidget* w) { return w->findChildren<W*>(); }

AlexaView readyAlexa() {
    AlexaView v;
    v.state = AlexaState::ready;
    v.message = "2 Echo devices through Alexa Devices in Home Assistant.";
    EchoDevice kitchen;
    kitchen.id = "media_player.kitchen";
    kitchen.name = "Kitchen";
    kitchen.volume = 0.43;
    kitchen.speak = AlexaVoice::entity("notify.kitchen_speak");
    EchoDevice den;
    den.id = "media_player.den";
    den.name = "Den";
    den.via = AlexaIntegration::alexaMedia;
    v.devices = {kitchen, den};
    v.routinesByName = true;
    return v;
}

} // namespace

TEST(HomeCells, DeviceSymbols) {
    using K = DeviceKind;
    const auto sym = [](const QString& id, const QString& name, K kind, bool on) {
        return DeviceCell::symbol({id, name, "R", kind, "off", {}}, on);
    };
    EXPECT_EQ(sym("switch.x", "Geyser", K::switch_, false), "heater.vertical");
    EXPECT_EQ(sym("switch.x", "Geyser", K::switch_, true), "heater.vertical.fill");
    EXPECT_EQ(sym("climate.water_heater", "Tank", K::climate, true), "heater.vertical.fill");
    EXPECT_EQ(sym("sensor.t", "Temp", K::sensor, false), "powerplug");
    EXPECT_EQ(sym("sensor.t", "Temp", K::sensor, true), "powerplug.fill");
    EXPECT_EQ(sym("cover.c", "Blinds", K::cover, false), "blinds.vertical.closed");
    EXPECT_EQ(sym("cover.c", "Blinds", K::cover, true), "blinds.vertical.open");
    EXPECT_EQ(sym("light.l", "Lamp", K::light, false), "lightbulb");
    EXPECT_EQ(sym("media_player.tv", "TV", K::media, true), "tv.fill");
    EXPECT_EQ(sym("fan.f", "Fan", K::fan, true), "fan.fill");
    EXPECT_EQ(sym("climate.ac", "AC", K::climate, false), "air.conditioner.horizontal");
}

TEST(HomeCells, SceneSymbolsAndCounts) {
    const std::pair<QString, QString> cases[] = {
        {"Leaving home", "figure.walk"}, {"Movie night", "moon.stars.fill"}, {"Outdoor lights", "figure.walk"},
        {"Good Morning", "sunrise.fill"}, {"TV time", "film.fill"},          {"Arrive", "house.fill"},
        {"Party", "sparkles"},
    };
    for (const auto& [name, symbol] : cases)
        EXPECT_EQ(SceneCell::symbol(name), symbol) << name.toStdString();
    EXPECT_EQ(SceneCell::countLine({"a", "A", 1, SceneOption::Source::builtIn}), "1 steps");
    EXPECT_EQ(SceneCell::countLine({"a", "A", std::nullopt, SceneOption::Source::hub}), "Scene");
}

TEST(HomeCells, AWaitingCellThatIsOn) {
    DeviceCell cell({"light.l", "Lamp", "Study", DeviceKind::light, "off", {}}, true, true, {});
    EXPECT_EQ(cell.accessibleName(), "Lamp, on, waiting for approval");
    EXPECT_EQ(cell.subLine(), "Waiting for approval");
    DeviceCell off({"switch.s", "Desk lamp", "Study", DeviceKind::switch_, "off", {}}, false, false, {});
    EXPECT_EQ(off.accessibleName(), "Desk lamp, off");
    EXPECT_EQ(off.subLine(), QStringLiteral("Study \u00B7 Off"));
}

// A device cell reads as a toggle, checked while its device is on; a press asks for the switch
// and leaves the check where the card put it, as the card makes the cell anew when it changes.
TEST(HomeCells, ADeviceCellIsAToggleOfItsDevice) {
    struct Case {
        bool on;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        int asks = 0;
        DeviceCell cell({"light.l", "Lamp", "Study", DeviceKind::light, c.on ? "on" : "off", {}}, c.on, false,
                        [&] { ++asks; });
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&cell);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->state().checkable) << c.on;
        EXPECT_EQ(bool(a->state().checked), c.on);
        cell.click();
        EXPECT_EQ(asks, 1) << c.on;
        EXPECT_EQ(bool(a->state().checked), c.on) << "a press does not flip the cell by itself";
    }
}

TEST(HomeCells, EchoLinesAndTheVolumeStepper) {
    EchoDevice e;
    e.available = false;
    e.nowPlaying = EchoDevice::NowPlaying{"Song", QStringLiteral("Band"), std::nullopt};
    EXPECT_EQ(EchoList::sub(e), "Offline");
    e.available = true;
    EXPECT_EQ(EchoList::sub(e), QStringLiteral("Song \u00B7 Band"));
    e.nowPlaying->artist.reset();
    EXPECT_EQ(EchoList::sub(e), "Song");
    e.nowPlaying.reset();
    e.state = "playing";
    EXPECT_EQ(EchoList::sub(e), "Playing");
    e.state = "idle";
    EXPECT_EQ(EchoList::sub(e), "Ready");
    const std::pair<double, int> levels[] = {{0.125, 13}, {0.004, 0}, {1, 100}, {1.7, 100}, {-0.3, 0}};
    for (const auto& [level, pct] : levels)
        EXPECT_EQ(VolumeStepper::percent(level), pct) << level;

    TileFixture f;
    f.make();
    VolumeStepper low(*f.tile, e, 0.004);
    EXPECT_FALSE(low.quieter()->isEnabled());
    EXPECT_TRUE(low.louder()->isEnabled());
    VolumeStepper full(*f.tile, e, 1);
    EXPECT_FALSE(full.louder()->isEnabled());
}

TEST(HomeTile, TheHubsPageForAlexa) {
    EXPECT_EQ(HomeTile::alexaPageOf(QStringLiteral("https://hub.local:8123//")),
              "https://hub.local:8123/config/integrations/dashboard/add?domain=alexa_devices");
    EXPECT_FALSE(HomeTile::alexaPageOf(std::nullopt));
    EXPECT_FALSE(HomeTile::alexaPageOf(QStringLiteral("not a url at all")));
}

TEST(HomeTile, WithoutAHomeThePreview) {
    TileFixture f;
    f.make();
    f.rig.refresh();
    auto body = f.body();
    EXPECT_EQ(body->shown(), HomeBody::Shown::preview);
    EXPECT_TRUE(all<SegmentedPills>(body.get()).isEmpty());
    const QList<DeviceCell*> cells = all<DeviceCell>(body.get());
    ASSERT_EQ(cells.size(), 6);
    EXPECT_EQ(cells[1]->device().state, "cool");
    EXPECT_TRUE(cells[1]->on());
    cells[0]->click();
    EXPECT_TRUE(f.rig.service->pending().isEmpty()); // the sample does nothing
    EXPECT_EQ(f.tile->meta(), "");
    EXPECT_EQ(f.tile->spec().id, "home");
    EXPECT_EQ(f.tile->spec().width, 392);
}

TEST(HomeTile, TheDemoHomeSwitchesThroughAsks) {
    TileFixture f;
    f.demo();
    auto body = f.body();
    EXPECT_EQ(body->shown(), HomeBody::Shown::devices);
    EXPECT_EQ(all<SegmentedPills>(body.get()).size(), 1);
    EXPECT_EQ(f.tile->meta(), ""); // only a hub has a meta line
    QList<DeviceCell*> cells = all<DeviceCell>(body.get());
    ASSERT_EQ(cells.size(), 6); // the two sensors get no cell
    DeviceCell* lights = nullptr;
    for (DeviceCell* c : cells)
        if (c->device().id == "light.bedroom_lights") lights = c;
    ASSERT_TRUE(lights);
    lights->click();
    ASSERT_TRUE(waitFor([&] { return all<HomeAsk>(body.get()).size() == 1; }));
    EXPECT_EQ(all<HomeAsk>(body.get())[0]->proposal().description, "Turn on Bedroom Lights");
    bool waiting = false;
    for (DeviceCell* c : all<DeviceCell>(body.get()))
        if (c->device().id == "light.bedroom_lights") waiting = c->waiting() && c->on();
    EXPECT_TRUE(waiting);
    // A second proposal: two asks, in the order they came.
    f.card->proposeScene({"movie", "Movie", 3, SceneOption::Source::builtIn});
    ASSERT_TRUE(waitFor([&] { return all<HomeAsk>(body.get()).size() == 2; }));
    EXPECT_TRUE(all<HomeAsk>(body.get())[1]->proposal().description.startsWith("Run scene: Movie"));
    // Deny on the first ask, once its guard lets it answer, drops it and its waiting switch.
    HomeAsk* first = all<HomeAsk>(body.get())[0];
    ASSERT_TRUE(waitFor([&] { return first->guard()->ready(); }));
    input::click(first->deny());
    ASSERT_TRUE(waitFor([&] { return all<HomeAsk>(body.get()).size() == 1; }));
    EXPECT_EQ(f.rig.service->devices()[3].state, "off");
}

// The home ask answers as every ask does: through the one guard, so a press as it comes or
// as it moves under the pointer answers nothing, and its description reads as it will run:
// revealed, its end kept on its last line.
TEST(HomeCells, TheAskAnswersThroughTheGuardAndShowsItsWholeDescription) {
    Proposal proposal;
    proposal.description = QStringLiteral("Turn on Bedroom Lights\nAllowed by Pindle, and then the Geyser, the Porch Light, "
                                          "the Hall Fan and at last unlock the Front Door");
    int approved = 0, denied = 0;
    QWidget host;
    host.resize(360, 160);
    auto* ask = new HomeAsk(proposal, [&] { ++approved; }, [&] { ++denied; }, &host);
    ask->setGeometry(0, 0, 360, 160);
    host.show();
    ask->guard()->setWait(60);
    ask->guard()->arm();
    input::click(ask->deny());
    EXPECT_EQ(denied, 0) << "Deny answered as the ask came";
    ask->guard()->setWait(AnswerGuard::seconds);
    ask->guard()->arm();
    ASSERT_TRUE(waitFor([&] { return ask->guard()->ready(); }));
    input::click(ask->deny());
    EXPECT_EQ(denied, 1);
    EXPECT_EQ(approved, 0);
    const QStringList lines = ask->description()->shownLines();
    ASSERT_LE(lines.size(), 2);
    const QString drawn = lines.join(QString());
    EXPECT_FALSE(drawn.contains(QLatin1Char('\n')));
    EXPECT_TRUE(drawn.contains(QStringLiteral("Lights\u00B6Allowed"))) << qPrintable(drawn);
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("Front Door\u2069"))) << qPrintable(drawn);
}

TEST(HomeTile, ViewsScenesAndWarnings) {
    TileFixture f;
    f.rig.make();
    f.rig.service->stageForRender({}, std::nullopt, HomeSimulator::seedIndianHome());
    f.rig.service->setHubReason(QStringLiteral("Reconnecting to Home Assistant."));
    f.make(HomeCardModel::View::scenes);
    auto body = f.body();
    EXPECT_EQ(body->shown(), HomeBody::Shown::scenes);
    // The footnotes below the demo home's own line, which marks its devices as made up.
    const auto notes = [&] {
        QList<Footnote*> below;
        for (Footnote* note : all<Footnote>(body.get()))
            if (note->parentWidget()->objectName() != QLatin1String("home-demo")) below << note;
        return below;
    };
    ASSERT_NE(body->findChild<QWidget*>(QStringLiteral("home-demo")), nullptr);
    EXPECT_TRUE(notes().size() == 1); // the built-in note; no warning off a hub
    EXPECT_EQ(all<SceneCell>(body.get()).size(), 4);
    f.rig.service->setScenes({{"scene.evening", "Evening", std::nullopt, SceneOption::Source::hub},
                              {"movie", "Movie", 3, SceneOption::Source::builtIn}});
    body->rebuild();
    EXPECT_TRUE(notes().isEmpty());
    f.rig.service->setScenes({});
    body->rebuild();
    EXPECT_EQ(all<TileMoment>(body.get()).size(), 1);
}

TEST(HomeTile, TheAlexaView) {
    TileFixture f;
    f.rig.make();
    f.rig.service->stageForRender({}, std::nullopt, {});
    f.make(HomeCardModel::View::alexa);
    auto body = f.body();
    EXPECT_EQ(all<TileMoment>(body.get()).size(), 1); // asking
    std::unique_ptr<QWidget> footHost(f.tile->foot(f.ctx));
    auto* hostedFoot = qobject_cast<HomeFoot*>(footHost.get());
    ASSERT_TRUE(hostedFoot);
    EXPECT_FALSE(hostedFoot->composer()); // no composer until the Alexa view is ready
    EXPECT_FALSE(f.tile->showsComposer());
    AlexaView notFound;
    notFound.state = AlexaState::notFound;
    notFound.message = "Home Assistant is connected, but it has no Alexa integration yet.";
    notFound.hubUrl = "https://hub.local/";
    f.rig.service->setAlexa(notFound);
    body->rebuild();
    EXPECT_EQ(all<StepList>(body.get()).size(), 1);
    QList<PindleButton*> buttons = all<PindleButton>(body.get());
    ASSERT_GE(buttons.size(), 2);
    buttons[0]->click();
    EXPECT_EQ(f.opened, QStringList({"https://hub.local/config/integrations/dashboard/add?domain=alexa_devices"}));

    AlexaView ready = readyAlexa();
    ready.checkedAt = f.rig.now; // fresh: choosing the view again asks the hub nothing
    f.rig.service->setAlexa(ready);
    body->rebuild();
    EXPECT_TRUE(hostedFoot->composer()); // the foot follows
    f.tile->select(HomeCardModel::View::devices);
    EXPECT_FALSE(hostedFoot->composer());
    f.tile->select(HomeCardModel::View::alexa);
    body->rebuild();
    EXPECT_EQ(all<EchoList>(body.get()).size(), 1);
    EXPECT_EQ(all<VolumeStepper>(body.get()).size(), 1); // only the Echo whose volume is known
    EXPECT_TRUE(all<RoutineByName>(body.get()).isEmpty()); // the first Echo is on Alexa Devices
    f.card->setSelectedEcho(QStringLiteral("media_player.den"));
    body->rebuild();
    EXPECT_EQ(all<RoutineByName>(body.get()).size(), 1);
    f.card->setSelectedEcho(QStringLiteral("media_player.gone"));
    EXPECT_EQ(f.tile->target()->id, "media_player.kitchen"); // a vanished choice means the first
    AlexaComposer* composer = hostedFoot->composer();
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->speak()->isEnabled());
    EXPECT_FALSE(composer->announce()->isEnabled()); // the Kitchen Echo cannot announce
    EXPECT_EQ(f.card->selectedEcho(), "media_player.gone"); // an existing choice is never changed
}

TEST(HomeTile, TheComposerSendsTrimmedTextAndEmptiesOnSuccess) {
    FakeHub hub;
    alexaHomeOf(hub);
    TileFixture f;
    f.rig.over(hub);
    f.make(HomeCardModel::View::alexa);
    std::unique_ptr<QWidget> foot(f.tile->foot(f.ctx));
    AlexaComposer* composer = qobject_cast<HomeFoot*>(foot.get())->composer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(f.card->selectedEcho(), "media_player.den"); // the first Echo, chosen on show
    // Choosing it tells the foot of a change while the composer is being made: still one row.
    EXPECT_EQ(all<AlexaComposer>(foot.get()).size(), 1);
    EXPECT_TRUE(composer->speak()->isEnabled());           // Den speaks through Alexa Media Player
    f.card->setSelectedEcho(QStringLiteral("media_player.kitchen"));
    f.tile->setSay(QStringLiteral(" \tDinner is ready  "));
    composer->submit(); // Kitchen announces, so Return announces
    ASSERT_TRUE(waitFor([&] { return f.rig.service->pending().size() == 1; }));
    EXPECT_EQ(f.rig.service->pending()[0].description, "Announce on Kitchen: \"Dinner is ready\"");
    ASSERT_TRUE(waitFor([&] { return f.tile->say().isEmpty(); }));
    f.tile->setSay(QStringLiteral("   "));
    f.tile->sayIt(QStringLiteral("speak"));
    turnTheLoop();
    EXPECT_EQ(f.rig.service->pending().size(), 1);
    EXPECT_TRUE(hub.calls.isEmpty());
}

TEST(HomeTile, TheAlexaViewIsAskedForAtMostEvery30Seconds) {
    TileFixture f;
    f.rig.make();
    f.make();
    f.rig.service->setAlexa(readyAlexa());
    AlexaView stamped = *f.rig.service->alexa();
    stamped.checkedAt = f.rig.now;
    f.rig.service->setAlexa(stamped);
    f.rig.now += 10'000;
    f.tile->select(HomeCardModel::View::alexa);
    turnTheLoop();
    EXPECT_EQ(f.rig.service->alexa()->checkedAt, stamped.checkedAt); // fresh enough
    EXPECT_EQ(f.rig.store.value(HomeCardModel::viewKey), JSONValue("alexa"));
    f.rig.now += 25'000;
    f.tile->select(HomeCardModel::View::alexa);
    ASSERT_TRUE(waitFor([&] { return f.rig.service->alexa()->checkedAt == f.rig.now; }));
    EXPECT_EQ(f.rig.service->alexa()->state, AlexaState::noHub); // asked again (no hub here)
    f.rig.now += 1000;
    f.tile->panelOpened(f.ctx); // a panel open always asks
    ASSERT_TRUE(waitFor([&] { return f.rig.service->alexa()->checkedAt == f.rig.now; }));
}

namespace {
// Renders the tile in its card at 2x, light and dark; the pictures go to VETRA_HOME_SHOTS when
// it is set. Gives whether the card drew something where its content sits in both.
bool paintBoth(TileFixture& f, const QString& name) {
    bool drawn = true;
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const ThemeName scheme = ThemeController::shared().current();
        TileFrame frame(*f.tile, f.ctx, 560, nullptr);
        frame.resize(392, 560);
        frame.show();
        QCoreApplication::processEvents();
        QImage image(QSize(392, 560) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        frame.render(&image);
        drawn = drawn && image.pixelColor(40, 400).alpha() > 0;
        if (const auto dir = qEnvironmentVariable("VETRA_HOME_SHOTS"); !dir.isEmpty())
            image.save(dir + "/home-" + name + (scheme == ThemeName::dark ? "-dark.png" : "-light.png"));
    }
    ThemeController::shared().choose(ThemePref::light);
    return drawn;
}
} // namespace

TEST(HomeTile, PaintsInItsCardLightAndDark) {
    {
        TileFixture f;
        f.demo();
        run(f.rig.service->proposeCommand("switch.bathroom_geyser", CommandAction::turnOn, std::nullopt));
        f.card->pendingChanged();
        QCoro::waitFor(f.card->toggle(f.rig.service->devices()[3]));
        EXPECT_TRUE(paintBoth(f, "devices"));
    }
    {
        TileFixture f;
        f.make();
        f.rig.refresh();
        EXPECT_TRUE(paintBoth(f, "preview"));
    }
    {
        TileFixture f;
        f.rig.make();
        f.rig.service->stageForRender({}, std::nullopt, HomeSimulator::seedIndianHome());
        f.make(HomeCardModel::View::scenes);
        EXPECT_TRUE(paintBoth(f, "scenes"));
    }
    {
        TileFixture f;
        f.rig.make();
        AlexaView alexa = readyAlexa();
        alexa.devices[0].nowPlaying = EchoDevice::NowPlaying{"Morning Jazz", QStringLiteral("Radio"), std::nullopt};
        alexa.routines = {{"button.morning", "Good morning", AlexaIntegration::alexaDevices, QStringLiteral("button.morning")},
                          {"button.bed", "Bedtime", AlexaIntegration::alexaDevices, QStringLiteral("button.bed")}};
        f.rig.service->stageForRender({"Set Kitchen volume to 50%"}, alexa, {});
        f.make(HomeCardModel::View::alexa);
        f.card->setSelectedEcho(QStringLiteral("media_player.kitchen"));
        EXPECT_TRUE(paintBoth(f, "alexa"));
    }
}


// A new approval ask comes in fading and growing from 0.9 (only fading under reduce motion, at
// once in a still skin); an answered one fades out where it stood, then is gone.
TEST(HomeTileMotion, AsksComeAndGoWithTheInsertion) {
    for (const PartMotionCase& c : partMotionCases) {
        SteppedMotion clock;
        c.apply();
        TileFixture f;
        auto body = f.staged({}, std::nullopt);
        f.rig.service->stageForRender({"Turn on Bedroom Lights"}, std::nullopt, HomeSimulator::seedIndianHome());
        body->rebuild();
        ASSERT_EQ(all<HomeAsk>(body.get()).size(), 1) << c.what;
        HomeAsk* ask = all<HomeAsk>(body.get())[0];
        if (!c.moves) {
            EXPECT_EQ(ask->graphicsEffect(), nullptr) << c.what;
        } else {
            EXPECT_EQ(swapLookOf(ask), (SwapLook{0, c.awayScale, 0})) << c.what;
            clock.step(0.05);
            EXPECT_GT(swapLookOf(ask).opacity, 0.02) << c.what;
            EXPECT_LT(swapLookOf(ask).opacity, 0.98) << c.what;
            clock.step(3);
            EXPECT_EQ(ask->graphicsEffect(), nullptr) << c.what << ": at rest the ask draws itself";
        }
        // The same ask on the next build does not come in again.
        f.rig.service->setHubReason(QStringLiteral("Reconnecting"));
        body->rebuild();
        EXPECT_EQ(all<HomeAsk>(body.get())[0]->graphicsEffect(), nullptr) << c.what;
        QCoreApplication::processEvents(); // a build shows once the loop turns

        f.rig.service->stageForRender({}, std::nullopt, HomeSimulator::seedIndianHome());
        body->rebuild();
        EXPECT_TRUE(all<HomeAsk>(body.get()).isEmpty()) << c.what;
        const QList<QWidget*> leaving = leavingPictures(body.get());
        ASSERT_EQ(leaving.size(), c.moves ? 1 : 0) << c.what;
        if (c.moves) {
            QPointer<QWidget> gone(leaving[0]);
            clock.step(0.05);
            EXPECT_LT(swapLookOf(gone).opacity, 0.98) << c.what;
            EXPECT_GT(swapLookOf(gone).opacity, 0.02) << c.what;
            EXPECT_EQ(swapLookOf(gone).scale < 1, c.awayScale < 1) << c.what;
            clock.step(3);
            EXPECT_TRUE(gone.isNull()) << c.what;
        }
    }
}

// Switching between devices, scenes and Alexa swaps the list: the new one fades in while the
// old one fades out where it stood; at once in a still skin.
TEST(HomeTileMotion, ASwitchOfViewSwapsTheList) {
    for (const PartMotionCase& c : partMotionCases) {
        SteppedMotion clock;
        c.apply();
        TileFixture f;
        auto body = f.staged({}, std::nullopt);
        f.tile->select(HomeCardModel::View::scenes);
        body->rebuild();
        ASSERT_EQ(body->shown(), HomeBody::Shown::scenes);
        auto* list = body->findChild<QWidget*>(QStringLiteral("home-view:scenes"));
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(leavingPictures(body.get()).size(), c.moves ? 1 : 0) << c.what << ": the devices leave in place";
        if (!c.moves) {
            EXPECT_EQ(list->graphicsEffect(), nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(swapLookOf(list).opacity, 0) << c.what;
        EXPECT_EQ(swapLookOf(list).scale, 1) << c.what << ": a swap does not grow";
        clock.step(0.05);
        EXPECT_GT(swapLookOf(list).opacity, 0.02) << c.what;
        EXPECT_LT(swapLookOf(list).opacity, 0.98) << c.what;
        clock.step(3);
        EXPECT_EQ(list->graphicsEffect(), nullptr) << c.what;
        EXPECT_TRUE(leavingPictures(body.get()).isEmpty()) << c.what;
    }
}

// A cell whose device turns on and starts waiting moves into its new look with the cell
// animation (the snappy spring; a fade under reduce motion; at once in a still skin), from where
// the cell it replaces stood.
TEST(HomeTileMotion, ACellMovesIntoItsNewLook) {
    for (const PartMotionCase& c : partMotionCases) {
        SteppedMotion clock;
        c.apply();
        TileFixture f;
        f.demo();
        auto body = f.body();
        body->show();
        const auto cellOf = [&](const QString& id) -> DeviceCell* {
            for (DeviceCell* cell : all<DeviceCell>(body.get()))
                if (cell->device().id == id) return cell;
            return nullptr;
        };
        ASSERT_TRUE(cellOf("light.bedroom_lights"));
        EXPECT_EQ(cellOf("light.bedroom_lights")->onShown(), 0);
        cellOf("light.bedroom_lights")->click();
        ASSERT_TRUE(waitFor([&] {
            DeviceCell* cell = cellOf("light.bedroom_lights");
            return cell && cell->on() && cell->waiting();
        }));
        DeviceCell* lit = cellOf("light.bedroom_lights");
        if (!c.moves) {
            EXPECT_EQ(lit->onShown(), 1) << c.what;
            EXPECT_EQ(lit->waitingShown(), 1) << c.what;
            continue;
        }
        EXPECT_LT(lit->onShown(), 0.5) << c.what;
        clock.step(0.06);
        EXPECT_GT(lit->onShown(), 0.05) << c.what;
        EXPECT_LT(lit->onShown(), 0.98) << c.what;
        EXPECT_GT(lit->waitingShown(), 0.05) << c.what;
        // Built again half way, the new cell goes on from where this one is.
        const double half = lit->onShown();
        f.rig.service->setHubReason(QStringLiteral("Reconnecting"));
        body->rebuild();
        EXPECT_NEAR(cellOf("light.bedroom_lights")->onShown(), half, 1e-6) << c.what;
        clock.step(3);
        EXPECT_NEAR(cellOf("light.bedroom_lights")->onShown(), 1, 1e-3) << c.what;
        EXPECT_NEAR(cellOf("light.bedroom_lights")->waitingShown(), 1, 1e-3) << c.what;
        // A cell that did not change does not move.
        EXPECT_EQ(cellOf("switch.bathroom_geyser")->onShown(), cellOf("switch.bathroom_geyser")->on() ? 1 : 0);
    }
}

// The tile in its card half way through an ask coming in and through a switch of view, light
// and dark: the pictures go to VETRA_SHOTS when it is set; half way differs from at rest.
TEST(HomeTileMotion, HalfWayShots) {
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        SteppedMotion clock;
        ThemeController::shared().choose(pref);
        const QString scheme = pref == ThemePref::dark ? "dark" : "light";
        TileFixture f;
        f.demo();
        TileFrame frame(*f.tile, f.ctx, 560, nullptr);
        frame.resize(392, 560);
        frame.show();
        auto* body = frame.findChild<HomeBody*>();
        ASSERT_TRUE(body);
        QCoreApplication::processEvents();
        f.card->toggle(f.rig.service->devices()[3]);
        ASSERT_TRUE(waitFor([&] { return all<HomeAsk>(body).size() == 1; }));
        QCoreApplication::processEvents();
        clock.step(0.07);
        const QImage half = test::shotOf(frame);
        test::keepShot(half, "home-ask-halfway-" + scheme);
        clock.step(3);
        const QImage rest = test::shotOf(frame);
        test::keepShot(rest, "home-ask-rest-" + scheme);
        EXPECT_NE(half, rest) << "half way the ask and the cell are still moving";

        f.tile->select(HomeCardModel::View::scenes);
        body->rebuild();
        QCoreApplication::processEvents(); // the new build shows once the loop turns
        clock.step(0.06);
        const QImage swap = test::shotOf(frame);
        test::keepShot(swap, "home-swap-halfway-" + scheme);
        clock.step(3);
        EXPECT_NE(swap, test::shotOf(frame));
    }
    ThemeController::shared().choose(ThemePref::light);
}

// Choosing another Echo glides the raised highlight from the row chosen before to the new one
// with the panel animation; a changed volume counts the figure from the old percentage. Both at
// once in a still skin.
TEST(HomeTileMotion, TheEchoHighlightGlidesAndTheVolumeCounts) {
    for (const PartMotionCase& c : partMotionCases) {
        SteppedMotion clock;
        c.apply();
        TileFixture f;
        auto body = f.staged({}, readyAlexa(), HomeCardModel::View::alexa);
        QCoreApplication::processEvents();
        EchoList* list = body->findChild<EchoList*>();
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(list->chosen(), 0) << c.what << ": with no choice the first row is raised";
        const QRectF first = list->highlight();

        f.card->setSelectedEcho(QStringLiteral("media_player.den"));
        body->rebuild();
        QCoreApplication::processEvents();
        list = body->findChild<EchoList*>();
        ASSERT_EQ(list->chosen(), 1) << c.what;
        const QRectF second = list->highlight();
        if (!c.moves) {
            EXPECT_GT(second.top(), first.bottom() - 1) << c.what << ": already on the second row";
        } else {
            EXPECT_EQ(second, first) << c.what << ": the glide starts on the row chosen before";
            clock.step(0.06);
            EXPECT_GT(list->highlight().top(), first.top() + 0.5) << c.what;
            EXPECT_LT(list->highlight().top(), first.bottom() + 4) << c.what;
            clock.step(3);
            EXPECT_GT(list->highlight().top(), first.bottom() - 1) << c.what << ": at rest on the second row";
        }

        // The hub reports the kitchen at 50% now: the figure counts there from 43%.
        auto* stepper = body->findChild<VolumeStepper*>();
        ASSERT_TRUE(stepper) << c.what;
        EXPECT_EQ(stepper->figure(), "43%");
        AlexaView louder = readyAlexa();
        louder.devices[0].volume = 0.5;
        f.rig.service->stageForRender({}, louder, {});
        body->rebuild();
        stepper = body->findChild<VolumeStepper*>();
        ASSERT_TRUE(stepper) << c.what;
        EXPECT_EQ(stepper->figure(), "50%");
        if (!c.moves) {
            EXPECT_EQ(stepper->rolled(), 1) << c.what;
            continue;
        }
        EXPECT_LT(stepper->rolled(), 0.05) << c.what;
        clock.step(0.06);
        EXPECT_GT(stepper->rolled(), 0.05) << c.what;
        EXPECT_LT(stepper->rolled(), 0.98) << c.what;
        clock.step(3);
        EXPECT_NEAR(stepper->rolled(), 1, 1e-3) << c.what;
    }
}
