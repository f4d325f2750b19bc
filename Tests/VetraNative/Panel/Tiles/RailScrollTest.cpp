#include "TileChromeFixture.h"

#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include "Support/EventLoop.h"
#include "Support/HandDelays.h"

using namespace vetra;
using namespace vetra::testing;

namespace {

// A horizontal scroller of `content` points of content in a 300-point view.
std::unique_ptr<QScrollArea> scroller(int content = 1200) {
    auto area = std::make_unique<QScrollArea>();
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    auto* w = new QWidget;
    w->resize(content, 100);
    area->setWidget(w);
    area->resize(300, 100);
    area->show();
    return area;
}

const ScrollRole railRole = ScrollRole::row(PanelScreen::workspace);

TEST(ScrollRegistry, RolesHoldScrollersWeaklyAndCallTheirMoveCallback) {
    auto& reg = ScrollRegistry::shared();
    QList<QScrollArea*> moved;
    reg.onMove[ScrollRole::row(PanelScreen::agents)] = [&](QScrollArea* v) { moved.append(v); };
    auto a = scroller();
    auto b = scroller();
    reg.registerView(ScrollRole::row(PanelScreen::agents), a.get());
    EXPECT_EQ(moved, QList<QScrollArea*>{a.get()}) << "registering calls the callback once at once";
    a->horizontalScrollBar()->setValue(40);
    EXPECT_EQ(moved.size(), 2);

    reg.registerView(ScrollRole::tabStrip(), b.get());
    EXPECT_EQ(reg.rows(PanelScreen::workspace), QList<QScrollArea*>{a.get()}) << "strips are never rows";
    EXPECT_TRUE(reg.rows(PanelScreen::agents).isEmpty());
    reg.unregisterView(ScrollRole::row(PanelScreen::agents), b.get());
    EXPECT_EQ(reg.scrollView(ScrollRole::row(PanelScreen::agents)), a.get()) << "another view's leave changes nothing";

    a.reset();
    EXPECT_EQ(reg.scrollView(ScrollRole::row(PanelScreen::agents)), nullptr) << "a released view reads as none";
    EXPECT_TRUE(reg.rows(PanelScreen::workspace).isEmpty());
    reg.registerView(ScrollRole::tabStrip(), nullptr);
    EXPECT_FALSE(reg.isRegistered(b.get()));
    b->horizontalScrollBar()->setValue(10);
    EXPECT_EQ(moved.size(), 2);
    reg.onMove.remove(ScrollRole::row(PanelScreen::agents));
}

TEST(LayerScroll, WheelMovesOfTheRowWriteOnceAfterTheLastMove) {
    // The rest time passes when the case says, not when a loaded machine gets round to it.
    vetra::test::HandDelays time;
    struct HandRest {
        explicit HandRest(vetra::test::HandDelays& t) { LayerScroll::shared().later = t.hook(); }
        ~HandRest() { LayerScroll::shared().later = {}; }
    } hand(time);
    auto rail = scroller();
    ScrollRegistry::shared().registerView(railRole, rail.get());
    int writes = 0;
    QObject::connect(rail->horizontalScrollBar(), &QScrollBar::valueChanged, [&] { ++writes; });

    PanelScrollView::wheel(rail.get(), ScrollRoute::Axis::x, 100);
    EXPECT_EQ(rail->horizontalScrollBar()->value(), 0) << "only the content moved";
    EXPECT_EQ(rail->widget()->x(), -100);
    EXPECT_EQ(PanelScrollView::metrics(rail.get(), ScrollRoute::Axis::x).pos, 100) << "metrics report the target";
    EXPECT_TRUE(LayerScroll::shared().resting());
    time.pass(100);
    PanelScrollView::wheel(rail.get(), ScrollRoute::Axis::x, 180);
    time.pass(LayerScroll::restMs - 1); // past the first move's rest time, short of the last one's
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(LayerScroll::shared().resting());
    time.pass(1);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(LayerScroll::shared().resting());
    EXPECT_EQ(rail->horizontalScrollBar()->value(), 180);
    EXPECT_EQ(rail->widget()->x(), -180);
    time.pass(10 * LayerScroll::restMs);
    EXPECT_EQ(writes, 1) << "written once";

    // Any other scroller is written at once, after the row's pending move is written.
    PanelScrollView::wheel(rail.get(), ScrollRoute::Axis::x, 250);
    auto list = scroller();
    PanelScrollView::set(list.get(), ScrollRoute::Axis::x, 30);
    EXPECT_EQ(rail->horizontalScrollBar()->value(), 250);
    EXPECT_EQ(list->horizontalScrollBar()->value(), 30);
    EXPECT_FALSE(LayerScroll::shared().resting());
    ScrollRegistry::shared().registerView(railRole, nullptr);
}

TEST(LayerScroll, GlidesEndOnTheFrameClockAndASupersededGlideStillCallsDone) {
    ManualTime time;
    auto rail = scroller();
    ScrollRegistry::shared().registerView(railRole, rail.get());
    int done = 0;
    PanelScrollView::glide(rail.get(), 400, [&] { ++done; });
    time.step(0.1);
    EXPECT_GT(rail->widget()->x(), -400);
    EXPECT_LT(rail->widget()->x(), 0);
    EXPECT_EQ(rail->horizontalScrollBar()->value(), 0);
    time.step(0.3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rail->horizontalScrollBar()->value(), 400);

    const int before = LayerScroll::shared().generation();
    PanelScrollView::glide(rail.get(), 100, [&] { ++done; });
    LayerScroll::shared().settle(); // an early write takes the glide's place
    EXPECT_EQ(rail->horizontalScrollBar()->value(), 100);
    time.step(0.5);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(LayerScroll::shared().generation(), before + 2) << "the glide's end settled nothing more";

    // Under reduce motion a glide is a move at once.
    ThemeController::shared().reduceMotionSetting = [] { return true; };
    PanelScrollView::glide(rail.get(), 10, [&] { ++done; });
    EXPECT_EQ(done, 3);
    EXPECT_EQ(rail->horizontalScrollBar()->value(), 10);
    ThemeController::shared().reduceMotionSetting = [] { return false; };
    ScrollRegistry::shared().registerView(railRole, nullptr);
}

TEST(RailController, ThumbQuantisesAndOnlyChangesWhenItMoves) {
    Tiles t({});
    RailController rail(t.registry, t.ctx);
    int changes = 0;
    QObject::connect(&rail, &RailController::aquaScrollChanged, [&] { ++changes; });
    struct Case {
        double pos, size, client, start, length;
    };
    const Case cases[] = {{150, 1000, 400, 0.25, 0.4}, {0, 300, 400, 0, 1}, {0, 0, 400, 0, 1},
                          {-20, 1000, 400, 0, 0.4},   {900, 1000, 400, 1, 0.4}, {1, 1000, 400, 0, 0.4}};
    for (const auto& c : cases) {
        rail.setThumb(c.pos, c.size, c.client);
        ASSERT_TRUE(rail.aquaScroll());
        EXPECT_EQ(*rail.aquaScroll(), (RailController::Thumb{c.start, c.length})) << c.pos << " " << c.size;
    }
    const int before = changes;
    rail.setThumb(1.2, 1000, 400); // the same quantised thumb
    EXPECT_EQ(changes, before);
}

// The screen over four tiles of 300 points in an 800-point panel.
struct RailFixture : ::testing::Test {
    ManualTime time;
    Tiles tiles{{{"a", 300}, {"b", 300}, {"vetra", 200}, {"d", 300}}};
    RailController rail{tiles.registry, tiles.ctx};
    WorkspaceScreen screen{tiles.registry, tiles.ctx, rail};
    int requests = 0;
    double gap = 0;

    void SetUp() override {
        rail.requestWorkspace = [this] { ++requests; };
        screen.resize(800, 360);
        screen.show();
        QApplication::processEvents();
        gap = spec(Theme::skin()).spacing.tileGap;
    }
    void settleGlides() {
        for (int i = 0; i < 10; ++i)
            time.step(0.1);
    }
    int railX() const { return screen.rail()->horizontalScrollBar()->value(); }
};

// Assistive technology reads the chips as page tabs, the active tile's chip as the selected
// one, and follows the selection as it moves.
TEST_F(RailFixture, ChipOfTheActiveTileReadsAsSelected) {
    const auto selected = [this] {
        QStringList ids;
        for (TabChip* chip : screen.findChildren<TabChip*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chip);
            EXPECT_NE(a, nullptr);
            if (!a) continue;
            EXPECT_EQ(a->role(), QAccessible::PageTab) << chip->id().toStdString();
            EXPECT_TRUE(a->state().selectable) << chip->id().toStdString();
            if (a->state().selected) ids.append(chip->id());
        }
        return ids;
    };
    EXPECT_EQ(selected(), QStringList{"a"});
    rail.send(QStringLiteral("d"));
    QApplication::processEvents();
    EXPECT_EQ(selected(), QStringList{"d"});
}

TEST_F(RailFixture, SendSelectsRevealsAndCountsTheGlow) {
    rail.send(QStringLiteral("nope"));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(rail.glow(), (RailController::Glow{}));

    rail.send(QStringLiteral("d"));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(tiles.ctx.activeTab(), "d");
    EXPECT_EQ(tiles.tile("d")->selections, 1);
    EXPECT_EQ(rail.reveals(), 1);
    settleGlides();
    EXPECT_EQ(rail.reveals(), 0);
    const double left = 16 + 300 + gap + 300 + gap + 200 + gap;
    EXPECT_EQ(railX(), int(std::min(left - 36, double(screen.rail()->widget()->width() - screen.rail()->viewport()->width()))));
    EXPECT_EQ(rail.glow(), (RailController::Glow{QStringLiteral("d"), 1}));

    rail.send(QStringLiteral("d")); // again: no new selection, a new glow
    EXPECT_EQ(tiles.tile("d")->selections, 1);
    EXPECT_EQ(rail.glow().n, 2);
    EXPECT_EQ(requests, 2);
}

TEST_F(RailFixture, PressHitsCardsEdgesIncludedAndNotTheGaps) {
    struct Case {
        double x;
        const char* active; // after the press
    };
    ASSERT_GT(gap, 1);
    const Case cases[] = {
        {16 + 300 + 1, "a"},           // in the gap
        {16 + 300 + gap, "b"},         // b's leading edge
        {16, "a"},                     // a's leading edge
        {16 + 300 + gap + 300, "b"},   // b's trailing edge
        {16 + 2 * (300 + gap) + 10, "b"}, // the assistant's card only records the press
        {5000, "b"},                   // past the last card
    };
    for (const auto& c : cases) {
        rail.pressed(c.x);
        EXPECT_EQ(tiles.ctx.activeTab(), QString::fromLatin1(c.active)) << c.x;
    }
    EXPECT_EQ(railX(), 0) << "a press never scrolls the rail";
    EXPECT_EQ(rail.glow().n, 0);
}

TEST_F(RailFixture, RailMovesRightAfterAPressSnapBack) {
    rail.pressed(std::nullopt);
    time.step(0.5);
    PanelScrollView::set(screen.rail(), ScrollRoute::Axis::x, 120);
    EXPECT_EQ(railX(), 0) << "500 ms after the press: undone";

    time.step(0.2);
    PanelScrollView::set(screen.rail(), ScrollRoute::Axis::x, 120);
    EXPECT_EQ(railX(), 120) << "700 ms after the press: kept";

    rail.pressed(std::nullopt);
    double input = time.now * 1000 + 10;
    rail.lastInputAt = [&] { return input; };
    time.step(0.1);
    PanelScrollView::set(screen.rail(), ScrollRoute::Axis::x, 200);
    EXPECT_EQ(railX(), 200) << "a wheel event since the press keeps the move";

    rail.lastInputAt = {};
    rail.pressed(std::nullopt);
    rail.revealTile(QStringLiteral("a"));
    settleGlides();
    EXPECT_EQ(railX(), 0) << "the reveal's write is never undone";
}

TEST_F(RailFixture, RestingHoverSelectsWithoutAGlow) {
    time.step(0.3); // the strip's registration counts as its last movement
    rail.hover(QStringLiteral("b"), true);
    rail.hover(QStringLiteral("b"), false);
    vetra::test::waitFor([] { return false; }, 250);
    EXPECT_EQ(tiles.ctx.activeTab(), "a") << "left within 0.15 s";

    rail.hover(QStringLiteral("b"), true);
    EXPECT_TRUE(rail.hoverArmed());
    EXPECT_TRUE(vetra::test::waitFor([&] { return tiles.ctx.activeTab() == QStringLiteral("b"); }, 1000));
    EXPECT_EQ(rail.glow().n, 0);
    EXPECT_EQ(requests, 1);

    // A strip scroll drops a waiting hover, and a hover right after one never arms.
    rail.hover(QStringLiteral("d"), true);
    ScrollRegistry::shared().onMove[ScrollRole::tabStrip()](screen.strip()->scroller()); // the strip moved
    EXPECT_FALSE(rail.hoverArmed());
    time.step(0.1);
    rail.hover(QStringLiteral("d"), true);
    EXPECT_FALSE(rail.hoverArmed());
    time.step(0.2);
    rail.hover(QStringLiteral("d"), true);
    EXPECT_TRUE(rail.hoverArmed());
}

TEST_F(RailFixture, ScreenLaysCardsAndChipsAndFadesTheRailSides) {
    const auto frames = screen.frames();
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[0]->x(), 16);
    EXPECT_EQ(frames[1]->x(), int(16 + 300 + gap));
    EXPECT_EQ(frames[0]->height(), int(screen.cardHeight()));
    EXPECT_EQ(screen.strip()->chips().size(), 3) << "the assistant has no chip";
    EXPECT_EQ(rail.railFade(), RailView::SideFade::right);
    ASSERT_TRUE(rail.chipFrames.contains(QStringLiteral("b")));

    PanelScrollView::set(screen.rail(), ScrollRoute::Axis::x, 100);
    EXPECT_EQ(rail.railFade(), RailView::SideFade::both);
    screen.resize(800, 10);
    EXPECT_EQ(screen.frames()[0]->height(), 0) << "under 20 points of rail the cards have no height";
}

TEST_F(RailFixture, WheelOverTheRailMovesItSidewaysByTouchpadPointsOrWheelLines) {
    struct Case {
        QPoint pixel, angle;
        double moved; // points forward
    };
    const Case cases[] = {
        {{0, 0}, {0, -120}, 16 * 1.6},  // one notch down: one line forward
        {{0, 0}, {-120, 0}, 16 * 1.6},  // a sideways notch
        {{-10, 0}, {-120, 0}, 10 * 1.6}, // touchpad points win over the angle
        {{0, 6}, {0, 0}, -6 * 1.6},      // back towards the start
    };
    QWidget* viewport = screen.rail()->viewport();
    for (const auto& c : cases) {
        PanelScrollView::set(screen.rail(), ScrollRoute::Axis::x, 100);
        QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), c.pixel, c.angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
        EXPECT_DOUBLE_EQ(PanelScrollView::metrics(screen.rail(), ScrollRoute::Axis::x).pos, 100 + c.moved)
            << c.pixel.x() << "," << c.pixel.y() << " " << c.angle.x() << "," << c.angle.y();
    }
    LayerScroll::shared().settle();
    // A press on the rail selects the card under it.
    time.step(1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 50), viewport->mapToGlobal(QPointF(20, 50)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    PanelScrollView::set(screen.rail(), ScrollRoute::Axis::x, 0);
    QApplication::sendEvent(viewport, &press);
    EXPECT_EQ(tiles.ctx.activeTab(), "a");
    QMouseEvent pressB(QEvent::MouseButtonPress, QPointF(16 + 300 + gap + 5, 50),
                       viewport->mapToGlobal(QPointF(16 + 300 + gap + 5, 50)), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(viewport, &pressB);
    EXPECT_EQ(tiles.ctx.activeTab(), "b");
}

} // namespace

// The first open: the notch asks for the reveals before the panel shows, while the strip and
// the rail still have the toolkit's first small size. Once the panel shows at its width, the
// active chip and its card stand clear of both side fades, and no further than needed.
TEST(RailController, TheFirstOpenRevealsTheActiveChipAndCardOnceThePanelShows) {
    QList<std::pair<QString, double>> specs;
    for (int i = 0; i < 12; ++i) specs.append({QStringLiteral("tab-number-%1").arg(i), 300});
    struct Case {
        int active;
        int width;
        const char* why;
    };
    const Case cases[] = {
        {2, 1000, "clear where it lies: nothing moves"},
        {1, 600, "the card runs into the right fade: the rail moves by the least"},
        {9, 900, "far along: both come in from the right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ManualTime time;
        Tiles tiles(specs);
        const QString id = specs[c.active].first;
        tiles.ctx.setActiveTab(id);
        RailController rail(tiles.registry, tiles.ctx);
        WorkspaceScreen screen(tiles.registry, tiles.ctx, rail);
        screen.resize(c.width, 360);
        rail.opened();
        screen.show();
        QApplication::processEvents();
        for (int i = 0; i < 10; ++i)
            time.step(0.1);
        QApplication::processEvents();

        QScrollArea* strip = screen.strip()->scroller();
        const auto stripM = PanelScrollView::metrics(strip, ScrollRoute::Axis::x);
        ASSERT_GT(stripM.size, stripM.client) << "the strip must overflow for its fades to show";
        const QRectF chip = rail.chipFrames.value(id);
        const RailView::Box stripBox{stripM.pos, stripM.client, stripM.size};
        EXPECT_EQ(RailView::chipRevealLeft(stripBox, RailView::Item{chip.left(), chip.width()}, RailController::chipFade),
                  std::nullopt)
            << "the chip at " << chip.left() << " lies under a fade of the strip scrolled to " << stripM.pos << " of "
            << stripM.client;
        if (chip.right() + RailController::chipFade <= stripM.client) {
            EXPECT_EQ(stripM.pos, 0);
        }

        QScrollArea* railView = screen.rail();
        const auto railM = PanelScrollView::metrics(railView, ScrollRoute::Axis::x);
        const double left = *rail.cardLeft(id);
        const RailView::Box railBox{railM.pos, railM.client, railM.size};
        EXPECT_EQ(RailView::chipRevealLeft(railBox, RailView::Item{left, 300}, RailController::railFadeWidth), std::nullopt)
            << "the card at " << left << " lies under a fade of the rail scrolled to " << railM.pos << " of "
            << railM.client;
        if (left + 300 + RailController::railFadeWidth <= railM.client) {
            EXPECT_EQ(railM.pos, 0);
        } else {
            EXPECT_EQ(railM.pos, std::floor(left + 300 + RailController::railFadeWidth - railM.client + 0.5));
        }
    }
}
