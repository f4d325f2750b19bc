#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/BuildServices.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "Support/CaseApart.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/TabularDigits.h"
#include "VetraNative/Panel/AgentsNeed.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/NativeSegments.h"
#include "VetraNative/Panel/PanelToast.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/ScreenHost.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace vetra;

namespace {

// Media time that the test steps by hand.
struct ManualTime {
    double now = 1000;
    ManualTime() {
        FrameClock::shared().setTimeSource([this] { return now; });
    }
    ~ManualTime() { FrameClock::shared().setTimeSource({}); }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
    }
};

// A screen that counts the clicks it gets.
class ClickCounter : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

TEST(ScreenHost, FirstApplyNeverAnimatesAndSwitchesSlideAndFade) {
    ManualTime time;
    QWidget root;
    root.resize(400, 300);
    auto* a = new ScreenHost(new QWidget, &root);
    auto* b = new ScreenHost(new QWidget, &root);
    a->setGeometry(root.rect());
    b->setGeometry(root.rect());
    root.show();
    a->apply(true, 0, true);
    b->apply(false, 12, true);
    EXPECT_TRUE(b->isHidden());
    EXPECT_DOUBLE_EQ(b->shownOffset(), 12);
    EXPECT_DOUBLE_EQ(b->shownOpacity(), 0);

    // b comes in from +12, a goes out to -12.
    b->apply(true, 0, true);
    a->apply(false, -12, true);
    EXPECT_FALSE(b->isHidden());
    time.step(0.05);
    EXPECT_GT(b->shownOffset(), 0);
    EXPECT_LT(b->shownOffset(), 12);
    EXPECT_LT(a->shownOffset(), 0);
    EXPECT_GT(a->shownOffset(), -12);
    EXPECT_GT(b->shownOpacity(), 0);
    EXPECT_FALSE(a->isHidden()); // still fading out
    time.step(0.3);
    FrameClock::shared().flush();
    EXPECT_DOUBLE_EQ(b->shownOffset(), 0);
    EXPECT_DOUBLE_EQ(a->shownOffset(), -12);
    EXPECT_TRUE(a->isHidden());
    EXPECT_EQ(b->content()->geometry().x(), 0);

    // At rest the hosts follow no frames: the frames other trees draw leave the content
    // where it is, moved here by hand to show it.
    b->content()->move(5, 0);
    time.step(0.016);
    time.step(0.016);
    EXPECT_EQ(b->content()->x(), 5);
    // The next switch follows them again, from where it shows.
    b->apply(false, 12, true);
    EXPECT_EQ(b->content()->x(), 0);
    time.step(0.05);
    EXPECT_GT(b->content()->x(), 0);
    time.step(0.3);
    FrameClock::shared().flush();
    EXPECT_EQ(b->content()->x(), 12);
}

TEST(ScreenHost, BackToAScreenDuringItsFadeOutKeepsItVisible) {
    ManualTime time;
    QWidget root;
    auto* a = new ScreenHost(new QWidget, &root);
    root.show();
    a->apply(true, 0, true);
    a->apply(false, -12, true);
    time.step(0.1);
    const double midway = a->shownOffset();
    a->apply(true, 0, true);
    time.step(0.001);
    EXPECT_NEAR(a->shownOffset(), midway, 0.5); // continues from where it was
    time.step(0.5);
    FrameClock::shared().flush();
    EXPECT_FALSE(a->isHidden());
    EXPECT_DOUBLE_EQ(a->shownOffset(), 0);
}

struct PanelFixture : ::testing::Test {
    TileContext ctx{true};
    TileRegistry registry{ctx, {}};
    RailHooks rail;
    PanelModel model{ctx, registry, rail};
    BarHooks hooks;
    // The bar as it is once every service has joined the app; a test of an absent service
    // turns its own off.
    static constexpr BuildService services[] = {BuildService::voice, BuildService::focus, BuildService::music,
                                                BuildService::bots};
    void SetUp() override {
        Theme::resetForTesting();
        for (BuildService s : services) BuildServices::setHas(s, true);
    }
    void TearDown() override {
        for (BuildService s : services) BuildServices::setHas(s, false);
        ThemeController::shared().choose(ThemePref::light);
        Theme::resetForTesting();
    }
};

// A control whose service this build does not have does nothing when clicked: it is not shown
// until the service joins, and the bots screen is not offered before the bots hub is there.
TEST_F(PanelFixture, ControlsOfAbsentServicesAreHidden) {
    for (BuildService s : services) BuildServices::setHas(s, false);
    hooks.setFocusClockShape(QStringLiteral("00:00"));
    hooks.setSpaceHint(true);
    ControlBar bar(hooks, ctx, {});
    bar.resize(880, 38);
    bar.show();
    EXPECT_TRUE(bar.button(PanelIcon::Kind::mic)->isHidden());
    EXPECT_TRUE(bar.button(PanelIcon::Kind::focus)->isHidden());
    EXPECT_TRUE(bar.button(PanelIcon::Kind::play)->isHidden());
    EXPECT_FALSE(bar.showsHint()) << "no talking without the voice service";
    EXPECT_EQ(bar.toggle()->segmentRects().size(), 2) << "Workspace and Agents, no Bots";
    for (auto kind : {PanelIcon::Kind::theme, PanelIcon::Kind::setup, PanelIcon::Kind::pin, PanelIcon::Kind::close})
        EXPECT_FALSE(bar.button(kind)->isHidden());

    // A service that joins shows its control at the bar's next look.
    BuildServices::setHas(BuildService::voice, true);
    BuildServices::setHas(BuildService::bots, true);
    hooks.setMicLive(true);
    EXPECT_FALSE(bar.button(PanelIcon::Kind::mic)->isHidden());
    EXPECT_TRUE(bar.button(PanelIcon::Kind::focus)->isHidden());
    EXPECT_EQ(bar.toggle()->segmentRects().size(), 3);
}

TEST_F(PanelFixture, AClickOnAScreenThatIsNotCurrentReachesNothing) {
    PanelView view(model, nullptr, ctx, registry, hooks);
    view.resize(880, 392);
    view.show();
    // Put counters into the hosts: agents is above workspace in the stack.
    auto* workspace = new ClickCounter;
    auto* agents = new ClickCounter;
    workspace->setParent(view.host(PanelScreen::workspace)->content());
    agents->setParent(view.host(PanelScreen::agents)->content());
    for (auto* w : {workspace, agents}) {
        w->setGeometry(0, 0, 880, 300);
        w->show();
    }
    const QPoint inScreens(300, 150);
    QWidget* target = view.childAt(inScreens);
    ASSERT_NE(target, nullptr);
    input::click(target, target->mapFrom(&view, inScreens));
    EXPECT_EQ(workspace->clicks, 1);
    EXPECT_EQ(agents->clicks, 0);

    ctx.setScreen({PanelScreen::agents, std::nullopt}); // closed panel: no animation
    target = view.childAt(inScreens);
    input::click(target, target->mapFrom(&view, inScreens));
    EXPECT_EQ(agents->clicks, 1);
    EXPECT_EQ(workspace->clicks, 1);
    EXPECT_TRUE(view.host(PanelScreen::workspace)->isHidden());
}

TEST_F(PanelFixture, TheToggleRoutesThroughTheModel) {
    PanelView view(model, nullptr, ctx, registry, hooks);
    view.resize(880, 392);
    view.show();
    ScreenToggle* toggle = view.bar()->toggle();
    const auto rects = toggle->segmentRects();
    ASSERT_EQ(rects.size(), 3);
    input::click(toggle, rects[2].center().toPoint());
    EXPECT_EQ(ctx.screen().screen, PanelScreen::bots);
    EXPECT_EQ(toggle->screen(), PanelScreen::bots);
    EXPECT_FALSE(view.host(PanelScreen::bots)->isHidden());
}

TEST_F(PanelFixture, BarButtonsCallTheirActions) {
    int collapses = 0;
    QObject::connect(&model, &PanelModel::collapseAsked, [&] { ++collapses; });
    model.setPinned(true);
    PanelView view(model, nullptr, ctx, registry, hooks);
    view.resize(880, 392);
    view.show();
    int downs = 0, ups = 0;
    QObject::connect(&hooks, &BarHooks::micPressed, [&] { ++downs; });
    QObject::connect(&hooks, &BarHooks::micReleased, [&] { ++ups; });
    RoundButton* mic = view.bar()->button(PanelIcon::Kind::mic);
    input::press(mic);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(mic, &move);
    input::release(mic);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    input::click(view.bar()->button(PanelIcon::Kind::close));
    EXPECT_FALSE(model.pinned());
    EXPECT_EQ(collapses, 1);
    input::click(view.bar()->button(PanelIcon::Kind::pin));
    EXPECT_TRUE(model.pinned());
    EXPECT_EQ(view.bar()->button(PanelIcon::Kind::pin)->tint(), RoundButton::Tint::on);
}

// A hold that the bar never sees released (the panel hides or the bar is rebuilt under the
// pointer) still ends: "up" follows every "down", once.
TEST_F(PanelFixture, HoldToTalkEndsWhenTheBarHidesOrGoes) {
    int downs = 0, ups = 0;
    QObject::connect(&hooks, &BarHooks::micPressed, [&] { ++downs; });
    QObject::connect(&hooks, &BarHooks::micReleased, [&] { ++ups; });
    QWidget window;
    window.resize(880, 60);
    auto* bar = new ControlBar(hooks, ctx, {}, &window);
    bar->resize(880, 60);
    window.show();
    RoundButton* mic = bar->button(PanelIcon::Kind::mic);
    ASSERT_NE(mic, nullptr);
    if (mic->isHidden()) mic->show(); // a build without the voice service hides it

    input::press(mic);
    ASSERT_TRUE(mic->held());
    window.hide();
    EXPECT_EQ(ups, 1) << "hidden mid-press";
    EXPECT_FALSE(mic->held());
    EXPECT_FALSE(mic->isDown());
    input::release(mic); // a late release ends nothing more
    EXPECT_EQ(ups, 1);

    window.show();
    input::press(mic);
    EXPECT_EQ(downs, 2);
    delete bar;
    EXPECT_EQ(ups, 2) << "destroyed mid-press";
}

TEST(ControlBar, Geometry) {
    EXPECT_DOUBLE_EQ(ControlBar::sideRoom(880, 200), 324);
    EXPECT_DOUBLE_EQ(ControlBar::sideRoom(200, 200), 0);
    EXPECT_DOUBLE_EQ(ControlBar::barHeight(30), 36);
    EXPECT_DOUBLE_EQ(ControlBar::micRingScale(2.5), 1.2);
    EXPECT_DOUBLE_EQ(ControlBar::micRingScale(-1), 0.8);
    EXPECT_DOUBLE_EQ(ControlBar::micRingScale(NAN), 0.8);
    EXPECT_EQ(ControlBar::splitClock(QStringLiteral("Mon 9:41")), std::make_pair(QStringLiteral("Mon"), QStringLiteral("9:41")));
    EXPECT_EQ(ControlBar::splitClock(QStringLiteral("9:41")), std::make_pair(QString(), QStringLiteral("9:41")));
}

TEST_F(PanelFixture, GelSkinTradesPinAndCloseForTrafficLights) {
    {
        ControlBar bar(hooks, ctx, {});
        EXPECT_FALSE(bar.showsTrafficLights());
        EXPECT_FALSE(bar.button(PanelIcon::Kind::pin)->isHidden());
        EXPECT_FALSE(bar.button(PanelIcon::Kind::close)->isHidden());
    }
    Theme::setSkin(Skin::aqua);
    ControlBar bar(hooks, ctx, {});
    EXPECT_TRUE(bar.showsTrafficLights());
    EXPECT_TRUE(bar.button(PanelIcon::Kind::pin)->isHidden());
    EXPECT_TRUE(bar.button(PanelIcon::Kind::close)->isHidden());
    Theme::setSkin(Skin::og);
}

TEST_F(PanelFixture, NowPlayingAndHint) {
    ControlBar bar(hooks, ctx, {});
    bar.resize(880, 38);
    bar.show();
    hooks.setSpaceHint(true);
    EXPECT_TRUE(bar.showsHint());
    bar.setGeometryInputs(200, 38, 560); // 164 points a side: the hint does not fit
    EXPECT_FALSE(bar.showsHint());
    bar.setGeometryInputs(200, 38, 880);
    hooks.setNowPlaying(QString());
    EXPECT_TRUE(bar.showsHint()); // empty is as absent
    hooks.setMusicPlaying(true);
    EXPECT_FALSE(bar.showsHint());
    hooks.setNowPlaying(QStringLiteral("Song"));
    EXPECT_EQ(bar.nowPlayingText(), "Song");
}

// The talk key is pressed to start and again to end: the bar names the key the person set, or
// "the talk key" while none is set, and follows a change of it.
TEST_F(PanelFixture, TheHintAndTheMicrophoneNameTheTalkKey) {
    struct Case {
        std::optional<QString> key;
        const char* hint;
        const char* mic;
    };
    const Case cases[] = {{QStringLiteral("Ctrl+Alt+D"), "Ctrl+Alt+D to talk", "Hold to dictate, or press Ctrl+Alt+D"},
                          {std::nullopt, "the talk key to talk", "Hold to dictate, or press the talk key"},
                          {QString(), "the talk key to talk", "Hold to dictate, or press the talk key"}};
    ControlBar bar(hooks, ctx, {});
    bar.resize(880, 38);
    bar.show();
    hooks.setSpaceHint(true);
    for (const Case& c : cases) {
        hooks.setTalkKey(c.key);
        EXPECT_EQ(bar.hintText(), QString::fromUtf8(c.hint));
        EXPECT_EQ(bar.button(PanelIcon::Kind::mic)->toolTip(), QString::fromUtf8(c.mic));
        EXPECT_EQ(bar.button(PanelIcon::Kind::mic)->accessibleName(), QString::fromUtf8(c.mic));
        EXPECT_FALSE(bar.hintText().contains(QStringLiteral("Space"))) << c.hint;
    }
    bar.setGeometryInputs(200, 38, 880);
    hooks.setTalkKey(QStringLiteral("Ctrl+Alt+D"));
    EXPECT_TRUE(bar.showsHint()) << "the named key still fits its side";
}

TEST_F(PanelFixture, ToggleCompactsAndLabelsItsBadges) {
    const auto all = PanelScreens::shown(true);
    EXPECT_EQ(ScreenToggle::compactLevel(1000, hooks, all), 0);
    EXPECT_EQ(ScreenToggle::compactLevel(0, hooks, all), 3);
    // The full width is 80 without a focus clock: with exactly enough room, level 0.
    const QFont f = Theme::font(Theme::Face::text, 13, 600);
    double full = 80;
    for (auto s : all)
        full += ScreenToggle::textWidth(ScreenToggle::title(s), f) + 16;
    EXPECT_EQ(ScreenToggle::compactLevel(full + 8, hooks, all), 0);
    EXPECT_EQ(ScreenToggle::compactLevel(full + 7.9, hooks, all), 1);
    // Level 1 draws the bots label as its 14-point icon; the agents label goes next.
    const double levelOne = full - (ScreenToggle::textWidth(QStringLiteral("Bots"), f) - 14);
    EXPECT_EQ(ScreenToggle::compactLevel(levelOne + 8, hooks, all), 1);
    EXPECT_EQ(ScreenToggle::compactLevel(levelOne + 7.9, hooks, all), 2);
    const double levelTwo = levelOne - (ScreenToggle::textWidth(QStringLiteral("Agents"), f) - 14);
    EXPECT_EQ(ScreenToggle::compactLevel(levelTwo + 8, hooks, all), 2);
    EXPECT_EQ(ScreenToggle::compactLevel(levelTwo + 7.9, hooks, all), 3);
    hooks.setFocusClockShape(QStringLiteral("00:00"));
    EXPECT_GT(ScreenToggle::compactLevel(full + 8, hooks, all), 0); // the clock takes room
    const double withClock = full - 80 + ScreenToggle::textWidth(QStringLiteral("00:00"), f) + 88;
    EXPECT_EQ(ScreenToggle::compactLevel(withClock + 8, hooks, all), 0);

    EXPECT_EQ(ScreenToggle::accessibleLabel(PanelScreen::agents, 0), "Agents");
    EXPECT_EQ(ScreenToggle::accessibleLabel(PanelScreen::agents, 1), "Agents, 1 need you");
    EXPECT_EQ(ScreenToggle::accessibleLabel(PanelScreen::bots, 2), "Bots");

    ScreenToggle toggle([](PanelScreen) {});
    toggle.setState(PanelScreen::workspace, all, 0, 0, 1);
    const double wide = toggle.segmentRects()[1].width();
    toggle.setState(PanelScreen::workspace, all, 0, 0, 2);
    EXPECT_LT(toggle.segmentRects()[1].width(), wide); // level 2 compacts agents too
    EXPECT_DOUBLE_EQ(toggle.segmentRects()[1].width(), 14 + 16);
    toggle.setState(PanelScreen::workspace, all, 3, 0, 0);
    EXPECT_GT(toggle.segmentRects()[1].width(), wide); // the badge adds width
}

// The drawn toggle paints its segments; a reader gets each as a tab with its words, hears
// which screen is shown, and presses one as a click would.
TEST_F(PanelFixture, TheDrawnToggleGivesAReaderEachSegment) {
    QList<PanelScreen> picked;
    ScreenToggle toggle([&picked](PanelScreen s) { picked << s; });
    toggle.setState(PanelScreen::agents, PanelScreens::shown(true), 2, 1, 0);
    ASSERT_EQ(toggle.native(), nullptr) << "the drawn form is the one that paints its segments";
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Screen"));
    ASSERT_EQ(reader->childCount(), 3);
    const struct {
        const char* name;
        bool selected;
    } segments[] = {{"Workspace", false}, {"Agents, 2 need you", true}, {"Bots", false}};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* segment = reader->child(i);
        ASSERT_NE(segment, nullptr) << i;
        EXPECT_EQ(segment->text(QAccessible::Name), QString::fromUtf8(segments[i].name)) << i;
        EXPECT_EQ(segment->role(), QAccessible::PageTab) << i;
        EXPECT_EQ(bool(segment->state().selected), segments[i].selected) << i;
        EXPECT_EQ(reader->indexOfChild(segment), i);
    }
    QAccessibleActionInterface* press = reader->child(2)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked, QList<PanelScreen>{PanelScreen::bots});
    // The selection follows the screen shown, and the count its need.
    toggle.setState(PanelScreen::bots, PanelScreens::shown(true), 0, 1, 0);
    EXPECT_TRUE(reader->child(2)->state().selected);
    EXPECT_FALSE(reader->child(1)->state().selected);
    EXPECT_EQ(reader->child(1)->text(QAccessible::Name), QStringLiteral("Agents"));
}

TEST_F(PanelFixture, TheAgentsBadgeFollowsTheStore) {
    SessionStore store;
    auto sub = writeAgentsNeed(store, hooks);
    QList<LiveSession> list(3);
    list[0].id = QStringLiteral("a");
    list[1].id = QStringLiteral("b");
    list[2].id = QStringLiteral("c");
    list[0].activity = LiveActivity::waiting;
    list[2].activity = LiveActivity::waiting;
    store.apply(list);
    EXPECT_EQ(hooks.agentsNeed(), 2);
    list[0].activity = LiveActivity::tool;
    store.apply(list);
    EXPECT_EQ(hooks.agentsNeed(), 1);
    EXPECT_EQ(hooks.botsNeed(), 0);

    ControlBar bar(hooks, ctx, {});
    bar.resize(880, 38);
    const double plain = [&] {
        hooks.setAgentsNeed(0);
        return bar.toggle()->segmentRects()[1].width();
    }();
    store.apply(list);
    EXPECT_GT(bar.toggle()->segmentRects()[1].width(), plain);
}

TEST_F(PanelFixture, TheLiveScreenIsOnTop) {
    PanelView view(model, nullptr, ctx, registry, hooks);
    view.resize(880, 392);
    const auto paintScreen = [&](PanelScreen s, QColor colour) {
        QWidget* content = view.host(s)->content();
        QPalette pal = content->palette();
        pal.setColor(QPalette::Window, colour);
        content->setPalette(pal);
        content->setAutoFillBackground(true);
    };
    paintScreen(PanelScreen::workspace, Qt::red);
    paintScreen(PanelScreen::agents, Qt::blue);
    paintScreen(PanelScreen::bots, Qt::green);
    const auto pixel = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image);
        return image.pixelColor(440, 300);
    };
    EXPECT_EQ(pixel(), QColor(Qt::red));
    ctx.setScreen({PanelScreen::agents, std::nullopt});
    EXPECT_EQ(pixel(), QColor(Qt::blue));
    ctx.setScreen({PanelScreen::workspace, std::nullopt}); // below agents in the stack
    EXPECT_EQ(pixel(), QColor(Qt::red));
}

// Renders the panel at 2x in both schemes; the pixels under the chosen segment are the
// highlight's colour and the toast sits over the bottom.
TEST_F(PanelFixture, RendersLightAndDark) {
    ctx.setScreen({PanelScreen::agents, std::nullopt});
    hooks.setClock(QStringLiteral("Mon 9:41"));
    hooks.setAgentsNeed(2);
    hooks.setSpaceHint(true);
    ctx.setPanelOpen(true);
    ctx.toast(QStringLiteral("Staying open"), 60);
    for (auto pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const ThemeName scheme = ThemeController::shared().current();
        PanelView view(model, nullptr, ctx, registry, hooks);
        view.resize(880, 392);
        QImage image(QSize(880, 392) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(TokenStyle::resolved(QStringLiteral("surface"), scheme));
        view.render(&image, {}, {}, QWidget::DrawChildren);
        if (const QByteArray dir = qgetenv("VETRA_SHOT_DIR"); !dir.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(scheme == ThemeName::dark ? "panel-dark.png" : "panel-light.png"));
        ScreenToggle* toggle = view.bar()->toggle();
        const QRectF chosen = toggle->segmentRects()[1];
        // A point inside the highlight capsule, left of the label.
        const QPoint at = toggle->mapTo(&view, QPointF(chosen.left() + 4, chosen.center().y()).toPoint());
        const QColor pixel = image.pixelColor(at * 2);
        const QColor raised = TokenStyle::resolved(QStringLiteral("raised"), scheme);
        EXPECT_NEAR(pixel.red(), raised.red(), 6) << int(scheme);
        EXPECT_NEAR(pixel.green(), raised.green(), 6) << int(scheme);
        const QRectF toastRect = view.toast()->capsuleRect(QSizeF(view.size()));
        const QPoint inToast = (toastRect.topLeft() + QPointF(toastRect.height() / 2, toastRect.height() / 2)).toPoint();
        EXPECT_NE(image.pixelColor(inToast * 2), TokenStyle::resolved(QStringLiteral("surface"), scheme));
    }
}

} // namespace

TEST_F(PanelFixture, ALookChangeRebuildsTheWholePanelButLightAndDarkDoNot) {
    PanelView view(model, nullptr, ctx, registry, hooks);
    view.resize(880, 400);
    ctx.setScreen(PanelScreenState{PanelScreen::agents});
    QPointer<QWidget> tree = view.tree();
    QPointer<ControlBar> bar = view.bar();
    ThemeController::shared().choose(ThemePref::dark);
    EXPECT_EQ(view.tree(), tree);
    EXPECT_EQ(view.bar(), bar);

    Theme::setSkin(Skin::aqua);
    emit ThemeController::shared().styleKeyChanged();
    EXPECT_NE(view.tree(), tree);
    EXPECT_NE(view.bar(), bar);
    EXPECT_TRUE(view.bar()->showsTrafficLights()); // built for the new skin
    EXPECT_EQ(view.tree()->geometry(), view.rect());
    // The new screens start where the old ones were: agents live, the others out of the way.
    EXPECT_TRUE(view.host(PanelScreen::agents)->live());
    EXPECT_FALSE(view.host(PanelScreen::workspace)->live());
    EXPECT_TRUE(tree && tree->isHidden()); // the old tree goes once the event loop turns
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tree);
}

TEST_F(PanelFixture, TheSelectionMovesWithTheEntranceCurveOnlyWhileOpen) {
    ctx.setPanelOpen(true);
    EXPECT_EQ(&PanelView::selectionMotion(ctx), &Motion::enter());
    ctx.setPanelOpen(false);
    EXPECT_EQ(&PanelView::selectionMotion(ctx), &Motion::cut());
}

TEST_F(PanelFixture, TheDayPartAndTheMicRingMove) {
    ManualTime time;
    hooks.setClock(QStringLiteral("Mon 9:41"));
    ControlBar bar(hooks, ctx, {});
    EXPECT_DOUBLE_EQ(bar.dayShown(), 1); // in from the start
    hooks.setDayIn(false);
    time.step(0.2);
    EXPECT_DOUBLE_EQ(bar.dayShown(), 0);
    // In: waits 0.15 s, then an ease-out of 0.18 s.
    hooks.setDayIn(true);
    time.step(0.1);
    EXPECT_DOUBLE_EQ(bar.dayShown(), 0);
    time.step(0.14);
    EXPECT_GT(bar.dayShown(), 0);
    EXPECT_LT(bar.dayShown(), 1);
    time.step(0.1);
    EXPECT_DOUBLE_EQ(bar.dayShown(), 1);
    // Out: at once, over 0.12 s.
    hooks.setDayIn(false);
    time.step(0.06);
    EXPECT_GT(bar.dayShown(), 0);
    EXPECT_LT(bar.dayShown(), 1);
    time.step(0.07);
    EXPECT_DOUBLE_EQ(bar.dayShown(), 0);

    // The ring follows the level linearly over 0.09 s.
    hooks.setMicLive(true);
    hooks.setMicLevel(1);
    time.step(0.045);
    EXPECT_NEAR(bar.micRingShown(), 1.0, 1e-6);
    time.step(0.05);
    EXPECT_DOUBLE_EQ(bar.micRingShown(), 1.2);
}

// The bar's time sits its digits in cells of one width, as the island's travelling copy of it
// does: a time keeps its width as it ticks, and its last digit ends where the copy's does.
TEST_F(PanelFixture, TheBarsTimeDrawsItsDigitsInCellsOfOneWidth) {
    // The app's own faces, whose digits differ in width (the fallback's do not). Registered,
    // they stay for the process, so the case runs in a program of its own.
    if (!test::caseApart("VETRA_TEST_OWN_FONTS")) return test::runCaseApart("VETRA_TEST_OWN_FONTS");
    Theme::registerFonts();
    ThemeController::shared().choose(ThemePref::light);
    ManualTime time;
    ControlBar bar(hooks, ctx, {});
    bar.setGeometryInputs(0, 36, 880);
    bar.resize(880, int(ControlBar::barHeight(36)));
    const QFontMetricsF fm(Theme::font(Theme::Face::text, 13, 600));
    std::optional<double> width;
    for (const char* shown : {"11:11", "20:08", "00:00", "17:41"}) {
        SCOPED_TRACE(shown);
        hooks.setClock(QStringLiteral("Mon ") + QString::fromLatin1(shown));
        time.step(1); // past the roll
        ASSERT_TRUE(hooks.clockTimeFrame.has_value());
        const QRectF frame = *hooks.clockTimeFrame;
        if (!width) width = frame.width();
        EXPECT_EQ(frame.width(), *width) << "the time changed its width as it ticked";
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bar.render(&image);
        int right = -1;
        for (int y = int(frame.top()); y < int(frame.bottom()); ++y)
            for (int x = int(frame.left()); x < std::min(int(frame.right()) + 4, image.width()); ++x)
                if (qGray(image.pixel(x, y)) < 200) right = std::max(right, x);
        const QString text = QString::fromLatin1(shown);
        const double end = frame.left() + TabularDigits::x(fm, text, 4) + fm.boundingRect(text.back()).right();
        EXPECT_NEAR(right, end, 2) << "the last digit does not end where its cell puts it";
    }
}

TEST_F(PanelFixture, BadgesComeAndGoAndTheHighlightGlides) {
    ManualTime time;
    const auto all = PanelScreens::shown(true);
    ScreenToggle toggle([](PanelScreen) {});
    toggle.setState(PanelScreen::workspace, all, 0, 0, 0);
    EXPECT_DOUBLE_EQ(toggle.badgePresence(PanelScreen::agents), 0);
    const QRectF first = toggle.highlightShown();
    EXPECT_EQ(first, toggle.segmentRects()[0]);

    toggle.setState(PanelScreen::workspace, all, 2, 0, 0);
    EXPECT_DOUBLE_EQ(toggle.badgePresence(PanelScreen::agents), 0);
    time.step(0.05);
    EXPECT_GT(toggle.badgePresence(PanelScreen::agents), 0);
    time.step(1);
    EXPECT_NEAR(toggle.badgePresence(PanelScreen::agents), 1, 1e-3);
    const double withBadge = toggle.segmentRects()[1].width();

    // Going: it keeps its count while it fades and gives its room back.
    toggle.setState(PanelScreen::workspace, all, 0, 0, 0);
    time.step(0.05);
    EXPECT_GT(toggle.badgePresence(PanelScreen::agents), 0);
    EXPECT_LT(toggle.segmentRects()[1].width(), withBadge);
    time.step(1);
    EXPECT_NEAR(toggle.badgePresence(PanelScreen::agents), 0, 1e-3);

    toggle.setState(PanelScreen::bots, all, 0, 0, 0);
    time.step(0.08);
    const QRectF mid = toggle.highlightShown();
    EXPECT_GT(mid.left(), toggle.segmentRects()[0].left());
    EXPECT_LT(mid.left(), toggle.segmentRects()[2].left());
    time.step(2);
    EXPECT_NEAR(toggle.highlightShown().left(), toggle.segmentRects()[2].left(), 0.01);

    // A skin that keeps still switches at once.
    Theme::setSkin(Skin::eink);
    toggle.setState(PanelScreen::workspace, all, 1, 0, 0);
    EXPECT_EQ(toggle.highlightShown(), toggle.segmentRects()[0]);
    EXPECT_DOUBLE_EQ(toggle.badgePresence(PanelScreen::agents), 1);
}

TEST_F(PanelFixture, TheNativeStylePutsThePlatformPickerInTheBar) {
    Theme::setSkin(Skin::apple);
    const auto all = PanelScreens::shown(true);
    PanelScreen picked = PanelScreen::workspace;
    ScreenToggle toggle([&](PanelScreen s) { picked = s; });
    toggle.setState(PanelScreen::agents, all, 0, 2, 3);
    ASSERT_TRUE(toggle.native());
    const auto segments = toggle.native()->segments();
    ASSERT_EQ(segments.size(), 3);
    // Never compacted; a count follows its title.
    EXPECT_EQ(segments[0]->text(), "Workspace");
    EXPECT_EQ(segments[2]->text(), "Bots 2");
    EXPECT_TRUE(segments[1]->isChecked());
    segments[2]->click();
    EXPECT_EQ(picked, PanelScreen::bots);
    EXPECT_EQ(toggle.sizeHint(), toggle.native()->sizeHint());
}

TEST_F(PanelFixture, AToastRisesInAndSinksOut) {
    ManualTime time;
    PanelToast toast;
    toast.resize(400, 100);
    toast.setText(QStringLiteral("Added 7"));
    EXPECT_DOUBLE_EQ(toast.shown(), 0);
    time.step(0.05);
    EXPECT_GT(toast.shown(), 0);
    EXPECT_LT(toast.shown(), 1);
    time.step(0.2);
    EXPECT_DOUBLE_EQ(toast.shown(), 1);
    // Another text changes in place.
    toast.setText(QStringLiteral("Added 8"));
    EXPECT_DOUBLE_EQ(toast.shown(), 1);
    toast.setText(std::nullopt);
    time.step(0.05);
    EXPECT_GT(toast.shown(), 0);
    QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    toast.render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_NE(image, [] { QImage i(400, 100, QImage::Format_ARGB32_Premultiplied); i.fill(Qt::transparent); return i; }());
    time.step(0.2);
    EXPECT_DOUBLE_EQ(toast.shown(), 0);
}

TEST_F(PanelFixture, TheClockRollsAndTheRunningFocusClockTicksWithoutOne) {
    ManualTime time;
    hooks.setClock(QStringLiteral("Mon 9:41"));
    hooks.setFocusClockShape(QStringLiteral("00:00"));
    hooks.setFocusClock(QStringLiteral("24:59"));
    hooks.setFocusRunning(true);
    ControlBar bar(hooks, ctx, {});
    hooks.setClock(QStringLiteral("Mon 9:42"));
    EXPECT_DOUBLE_EQ(bar.clockRollShown(), 0);
    time.step(0.05);
    EXPECT_GT(bar.clockRollShown(), 0);
    EXPECT_LT(bar.clockRollShown(), 1);
    time.step(1);
    EXPECT_NEAR(bar.clockRollShown(), 1, 1e-3);

    hooks.setFocusClock(QStringLiteral("24:58"));
    EXPECT_DOUBLE_EQ(bar.focusRollShown(), 1); // running: no transition
    hooks.setFocusRunning(false);
    hooks.setFocusClock(QStringLiteral("20:00"));
    EXPECT_DOUBLE_EQ(bar.focusRollShown(), 0); // paused: it counts down
    time.step(1);
    EXPECT_NEAR(bar.focusRollShown(), 1, 1e-3);

    Theme::setSkin(Skin::eink);
    hooks.setClock(QStringLiteral("Mon 9:43"));
    EXPECT_DOUBLE_EQ(bar.clockRollShown(), 1);
}
