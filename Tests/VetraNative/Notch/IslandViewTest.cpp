#include "IslandFixture.h"
#include "Support/EventLoop.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>
#include <set>

namespace vetra {
namespace {

using IslandViewTest = IslandFixture;

TEST_F(IslandViewTest, TakesItsSizesFromTheScreen) {
    EXPECT_EQ(view->size(), QSize(916, 422));
    const IslandGeometry& g = view->geometry();
    EXPECT_EQ(g.pill, (Shape{358, 558, 24}));
    EXPECT_EQ(g.panel, (Shape{18, 898, 392}));
    EXPECT_EQ(view->radius(g.pill), 9);
}

TEST_F(IslandViewTest, CollapsedPillHangsFromTheTopWithRoundedBottomCorners) {
    const QImage shot = view->renderToImage(2);
    const QColor black = pixel(shot, 458, 12);
    EXPECT_EQ(black.alpha(), 255);
    EXPECT_LT(black.lightness(), 40);
    EXPECT_EQ(pixel(shot, 358.5, 0.5).alpha(), 255) << "the top corners are square";
    EXPECT_EQ(pixel(shot, 557.5, 0.5).alpha(), 255);
    EXPECT_EQ(pixel(shot, 358.5, 23.5).alpha(), 0) << "the bottom corners are round";
    EXPECT_EQ(pixel(shot, 557.5, 23.5).alpha(), 0);
    EXPECT_EQ(pixel(shot, 357, 12).alpha(), 0);
    EXPECT_EQ(pixel(shot, 458, 25).alpha(), 0);
}

TEST_F(IslandViewTest, OpenIslandShowsThePanelLiveAndHidesItWhenCollapsed) {
    QWidget panel;
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);
    view->setContent(&panel);
    view->show();
    std::vector<IslandMode> modes, settled;
    view->onMode = [&](IslandMode m) { modes.push_back(m); };
    view->onSettle = [&](IslandMode m) { settled.push_back(m); };
    view->to(IslandMode::expanded, true);
    step(0.016);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry(), QRect(18, 0, 880, 392));
    const QImage shot = view->renderToImage(2);
    EXPECT_EQ(pixel(shot, 30, 380).alpha(), 255) << "the panel ground covers the panel shape";
    EXPECT_EQ(pixel(shot, 10, 380).alpha(), 0);
    view->to(IslandMode::collapsed, true);
    step(0.016);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(modes, (std::vector{IslandMode::expanded, IslandMode::collapsed}));
    EXPECT_EQ(settled, (std::vector{IslandMode::expanded, IslandMode::collapsed}));
    view->setContent(nullptr);
}

// The open panel's tiles lie over the island's masked ground: once the island stands still,
// a small repaint among them (a session's live mark) copies the ground instead of drawing the
// island again, and a morph draws it afresh.
TEST_F(IslandViewTest, SmallRepaintsOverTheStillOpenPanelDoNotDrawTheIslandAgain) {
    QWidget panel;
    auto* mark = new QWidget(&panel);
    mark->setGeometry(40, 60, 22, 24);
    view->setContent(&panel);
    view->show();
    ASSERT_TRUE(test::waitFor([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
    view->to(IslandMode::expanded, true);
    land();
    step(0.5);
    const auto drawsFor = [&](int repaints) {
        const int before = view->treeDraws();
        for (int i = 0; i < repaints; ++i) mark->repaint();
        return view->treeDraws() - before;
    };
    EXPECT_LE(drawsFor(10), 2);
    EXPECT_EQ(drawsFor(10), 0);
    view->to(IslandMode::collapsed, true);
    step(1.0 / 60);
    view->to(IslandMode::expanded, true);
    step(1.0 / 60);
    EXPECT_GE(drawsFor(3), 1) << "a moving island is drawn, not copied";
    view->setContent(nullptr);
}

// The morph shows, at each sampled moment, the outline and the look the motion plan gives.
TEST_F(IslandViewTest, MorphPlaysTheMotionPlanOpenAndClosed) {
    struct Leg {
        IslandMode from, to;
        double closing;
    };
    for (const Leg leg : {Leg{IslandMode::collapsed, IslandMode::expanded, 0},
                          Leg{IslandMode::expanded, IslandMode::collapsed, 1}}) {
        const IslandGeometry& g = view->geometry();
        const Shape start = leg.from == IslandMode::collapsed ? g.rest : g.panel;
        const Shape goal = leg.to == IslandMode::collapsed ? g.rest : g.panel;
        const double t0 = now * 1000;
        ShapeSpring spring = ShapeSpring::resting(start, t0);
        spring.retarget(goal, IslandMotion::params(leg.from, leg.to), IslandMotion::tall(leg.from, leg.to), t0);
        const MorphPlan want = IslandMotion::plan(spring, t0, g, false, leg.closing, leg.closing, leg.to,
                                                  std::nullopt, 1000.0 / 60);
        ASSERT_GE(want.times.size(), 6);
        view->to(leg.to, false);
        ASSERT_TRUE(view->isMoving());
        for (qsizetype k : {want.times.size() / 4, want.times.size() / 2, want.times.size() * 3 / 4}) {
            now = (t0 + want.times[k]) / 1000;
            const Shape& s = want.shapes[k];
            const auto bounds = std::get<QRectF>(view->stage().maskLayer()->presentationValue("bounds"));
            EXPECT_NEAR(bounds.width(), s.width(), 1e-6) << int(leg.to) << " k=" << k;
            EXPECT_NEAR(bounds.height(), s.height, 1e-6) << k;
            EXPECT_NEAR(presented(view->stage().maskLayer(), "position.x"), s.left, 1e-6) << k;
            EXPECT_NEAR(presented(view->stage().panelGround(), "opacity"), want.looks[k].ground, 1e-6) << k;
            EXPECT_NEAR(presented(view->stage().faceLayer(), "opacity"), want.looks[k].face, 1e-6) << k;
        }
        now = t0 / 1000;
        land();
        EXPECT_FALSE(view->isMoving());
        EXPECT_EQ(std::get<QRectF>(view->stage().maskLayer()->presentationValue("bounds")).size(),
                  QSizeF(goal.width(), goal.height));
    }
}

TEST_F(IslandViewTest, ReducedMotionJumpsTheOutlineAndCrossFadesTheLook) {
    auto& theme = ThemeController::shared();
    const auto kept = theme.reduceMotionSetting;
    theme.reduceMotionSetting = [] { return true; };
    if (!theme.reduceMotion()) {
        theme.reduceMotionSetting = kept;
        GTEST_SKIP() << "the desktop's own switch decides here";
    }
    view->to(IslandMode::expanded, false);
    const auto bounds = std::get<QRectF>(view->stage().maskLayer()->presentationValue("bounds"));
    EXPECT_EQ(bounds.size(), QSizeF(880, 392)) << "the outline is at the panel at once";
    now += 0.08;
    EXPECT_NEAR(presented(view->stage().panelGround(), "opacity"), 0.5, 0.01) << "half way through 160 ms";
    land();
    EXPECT_DOUBLE_EQ(presented(view->stage().panelGround(), "opacity"), 1);
    theme.reduceMotionSetting = kept;
}

// Stand-ins for the mascot components: solid layers, so their places show in a render.
struct SolidMascot : IslandMascot {
    LayerPtr solid = Layer::create();
    SolidMascot() { solid->setBackgroundColor(Qt::red); }
    LayerPtr layer() const override { return solid; }
    void show(Mood, bool) override {}
};
struct SolidBars : IslandMusicBars {
    LayerPtr solid = Layer::create();
    bool running = false;
    SolidBars() { solid->setBackgroundColor(Qt::green); }
    LayerPtr layer() const override { return solid; }
    void setRunning(bool r) override { running = r; }
};

TEST_F(IslandViewTest, WingItemsSitWhereTheLayoutPutsThem) {
    auto mascot = std::make_shared<SolidMascot>();
    auto bars = std::make_shared<SolidBars>();
    view->setMascot(mascot);
    view->setMusicBars(bars);
    view->setMusic(true, {});
    EXPECT_TRUE(bars->running);
    const double wing = NotchLayout::wingNeed(view->placement(), true, false, std::nullopt);
    const PillSlots wide =
        NotchLayout::wideSlots(metrics, view->width(), wing, view->placement(), true, false, false, 0);
    const double cell = NotchLayout::vetraCell(24);
    const QImage shot = view->renderToImage(2);
    // Mascot cell: x from the slots, centred on the pill's middle row (y measured down).
    const double mascotX = wide.vetraX + (34 - cell) / 2 + cell / 2;
    EXPECT_EQ(pixel(shot, mascotX, 12).red(), 255);
    EXPECT_EQ(pixel(shot, mascotX, 12).green(), 0);
    // Bars: 25 by 16 at the slots' x, centred in the pill.
    EXPECT_EQ(pixel(shot, wide.vizX + 12.5, 12).green(), 255);
    EXPECT_EQ(pixel(shot, wide.vizX + 12.5, 12).red(), 0);
    view->to(IslandMode::expanded, true);
    EXPECT_FALSE(bars->running) << "the bars rest while the panel is open";
}

TEST_F(IslandViewTest, ReplacedMorphStillCompletesOnceAndOnlyTheLastSettles) {
    std::vector<bool> opened, closed;
    std::vector<IslandMode> settled;
    view->onSettle = [&](IslandMode m) { settled.push_back(m); };
    view->to(IslandMode::expanded, false, [&](bool landed) { opened.push_back(landed); });
    step(0.1);
    view->to(IslandMode::collapsed, false, [&](bool landed) { closed.push_back(landed); });
    step(1.0 / 60);
    EXPECT_EQ(opened, std::vector<bool>{false}) << "the replaced open morph completes, unlanded";
    land();
    EXPECT_EQ(opened, std::vector<bool>{false});
    EXPECT_EQ(closed, std::vector<bool>{true});
    EXPECT_EQ(settled, std::vector<IslandMode>{IslandMode::collapsed});

    // An instant change in the middle of a morph completes it too.
    std::vector<bool> peeked;
    view->to(IslandMode::peek, false, [&](bool landed) { peeked.push_back(landed); });
    step(0.05);
    view->to(IslandMode::collapsed, true);
    step(1.0 / 60);
    EXPECT_EQ(peeked, std::vector<bool>{false});
}

TEST_F(IslandViewTest, PointerHooksHoverClickAndFileDrops) {
    std::vector<std::optional<IslandHover>> hovers;
    int clicks = 0;
    QList<QUrl> dropped;
    int dragged = 0;
    view->onHover = [&](std::optional<IslandHover> h) { hovers.push_back(h); };
    view->onPillClick = [&] { ++clicks; };
    view->onFileDrag = [&] { ++dragged; };
    view->onFileDrop = [&](const QList<QUrl>& urls) {
        dropped = urls;
        return true;
    };
    const auto panel = IslandHover::of(IslandHover::Kind::panel);
    EXPECT_EQ(view->hoverTarget({458, 10}), panel);
    EXPECT_EQ(view->hoverTarget({458, 30}), std::nullopt);
    EXPECT_EQ(view->hoverTarget({300, 10}), std::nullopt);

    mouse(QEvent::MouseMove, {458, 10});
    mouse(QEvent::MouseMove, {460, 12});
    mouse(QEvent::MouseMove, {458, 60});
    EXPECT_EQ(hovers, (std::vector<std::optional<IslandHover>>{panel, std::nullopt})) << "only changes";
    mouse(QEvent::MouseButtonRelease, {458, 10});
    mouse(QEvent::MouseButtonRelease, {458, 60});
    EXPECT_EQ(clicks, 1);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.com/b")});
    QDragEnterEvent enter(QPoint(458, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(dragged, 1);
    QDropEvent drop(QPointF(458, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &drop);
    EXPECT_EQ(dropped, QList<QUrl>{QUrl::fromLocalFile("/tmp/a.txt")}) << "local files only";
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent other(QPoint(458, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    other.ignore();
    QApplication::sendEvent(view.get(), &other);
    EXPECT_FALSE(other.isAccepted());
}

// A face in the wing that the test can see.
struct StillMascot : IslandMascot {
    LayerPtr sprite = Layer::create();
    LayerPtr layer() const override { return sprite; }
    void show(Mood, bool) override {}
};

TEST_F(IslandViewTest, ASymbolSkinCrownsTheWingAndTheProfessionalLookShowsNoFace) {
    auto mascot = std::make_shared<StillMascot>();
    view->setMascot(mascot);
    struct Case {
        Skin skin;
        MascotMode look;
        bool mascotShown, crownShown, bare;
    } cases[] = {
        {Skin::og, MascotMode::vetra, true, false, false},
        {Skin::apple, MascotMode::vetra, false, true, false},
        {Skin::apple, MascotMode::professional, false, false, true},
        {Skin::og, MascotMode::professional, false, false, true},
    };
    const Skin skin = Theme::skin();
    const MascotMode look = ThemeController::shared().mascot();
    for (const Case& c : cases) {
        Theme::setSkin(c.skin);
        ThemeController::shared().chooseMascot(c.look);
        view->themeChanged();
        land();
        EXPECT_EQ(!mascot->sprite->hidden(), c.mascotShown) << int(c.skin) << int(c.look);
        EXPECT_EQ(!view->wingMascot().crown()->hidden(), c.crownShown) << int(c.skin) << int(c.look);
        EXPECT_EQ(view->restBare(), c.bare) << "an empty pill without a face rests bare";
        EXPECT_EQ(view->geometry().rest.height, c.bare ? 0 : view->geometry().pill.height);
    }
    EXPECT_FALSE(view->wingMascot().crown()->contents().isNull());
    const QRectF cell = mascot->sprite->frame(), crown = view->wingMascot().crown()->frame();
    EXPECT_NEAR(crown.center().x(), cell.center().x(), 1e-9);
    EXPECT_NEAR(crown.center().y(), cell.center().y(), 1e-9);
    EXPECT_NEAR(crown.width(), std::min(view->geometry().pill.height - 8, 20.0) * 0.86, 1e-9);
    Theme::setSkin(skin);
    ThemeController::shared().chooseMascot(look);
    view->themeChanged();
}

TEST_F(IslandViewTest, TheEPaperSkinOpensInAFewFlashedStepsAndResizesWithTheSpring) {
    const Skin was = Theme::skin();
    Theme::setSkin(Skin::eink);
    view->themeChanged();
    view->to(IslandMode::expanded, false);
    const auto bounds = view->stage().maskLayer()->animation("bounds");
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->duration, 0.34, 1e-9);
    const double panel = view->geometry().panel.height;
    // The first 40 % (136 ms) holds three shapes of the spring, about 45 ms each, flashed.
    const double start = now;
    std::vector<double> heights;
    for (double at : {0.010, 0.030, 0.065, 0.080, 0.110, 0.125}) {
        step(start + at - now);
        heights.push_back(presented(view->stage().maskLayer(), "bounds.size.height"));
        EXPECT_EQ(presented(view->stage().flashLayer(), "opacity"), 1) << at;
    }
    for (size_t i = 0; i < heights.size(); i += 2) {
        EXPECT_EQ(heights[i], heights[i + 1]) << "a shape holds, " << i;
        if (i > 0) {
            EXPECT_NE(heights[i], heights[i - 1]) << "then the next shape, " << i;
        }
    }
    step(start + 0.2 - now); // held on the panel with the content hidden
    EXPECT_EQ(presented(view->stage().maskLayer(), "bounds.size.height"), panel);
    EXPECT_EQ(presented(view->stage().flashLayer(), "opacity"), 0);
    land();
    EXPECT_FALSE(view->isMoving());

    view->to(IslandMode::peek, true);
    IslandView::PeekLine taller;
    taller.title = "A line";
    taller.sub = "and another\nand a third";
    taller.lines = 3;
    view->setPeek(taller);
    const auto resize = view->stage().maskLayer()->animation("bounds");
    ASSERT_TRUE(resize) << "a new chip size morphs";
    EXPECT_NE(resize->duration, 0.34) << "a resize keeps the spring";
    Theme::setSkin(was);
    view->themeChanged();
}

} // namespace
} // namespace vetra
