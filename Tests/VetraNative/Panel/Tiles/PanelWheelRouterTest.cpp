#include "TileChromeFixture.h"

#include "VetraCore/Panel/SwipeBack.h"
#include "VetraNative/Panel/Tiles/PanelWheelRouter.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

using namespace vetra;
using namespace vetra::testing;

namespace {

// A panel window: the workspace screen over four tiles on top, and under it a tile's own
// vertical list (1000 points of rows in a 200-point view).
struct WindowFixture : ::testing::Test {
    ManualTime time;
    Tiles tiles{{{"a", 300}, {"b", 300}, {"c", 300}, {"d", 300}}};
    RailController rail{tiles.registry, tiles.ctx};
    QWidget window;
    WorkspaceScreen* screen = new WorkspaceScreen(tiles.registry, tiles.ctx, rail, &window);
    QScrollArea* list = new QScrollArea(&window);
    // The way back of a backward sideways swipe: counts its asks and declines unless told.
    struct WayBack : SwipeBack {
        bool answer = false;
        int asked = 0;
        bool swipeBack() override {
            ++asked;
            return answer;
        }
    } back;
    PanelWheelRouter router{tiles.ctx, &back};
    double now = 0;
    QList<QString> lines;

    void SetUp() override {
        screen->setGeometry(0, 0, 800, 360);
        list->setGeometry(0, 360, 300, 200);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rows = new QWidget;
        rows->resize(300, 1000);
        list->setWidget(rows);
        window.resize(800, 600);
        window.show();
        QApplication::processEvents();
        router.clockMs = [this] { return now; };
        router.write = [this](const WheelTrace::Write& w) { lines.append(w.line); };
    }
    void TearDown() override { LayerScroll::shared().settle(); }
    // One event of a new gesture at a point of the window.
    bool wheel(QPoint at, QPoint pixel, QPoint angle) {
        now += 1000;
        QWheelEvent e(at, window.mapToGlobal(at), pixel, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return router.handle(e, &window);
    }
    double railX() const { return PanelScrollView::metrics(screen->rail(), ScrollRoute::Axis::x).pos; }
    double listY() const { return list->verticalScrollBar()->value(); }
};

TEST_F(WindowFixture, EachEventGoesToTheScrollerUnderThePointerByTouchpadPointsOrWheelLines) {
    struct Case {
        const char* name;
        QPoint at, pixel, angle;
        double railMoved, listMoved;
    };
    const Case cases[] = {
        {"a notch down over the rail moves it sideways", {100, 200}, {0, 0}, {0, -120}, 16 * 1.6, 0},
        {"touchpad points over the rail", {100, 200}, {-10, 0}, {-120, 0}, 10 * 1.6, 0},
        {"a notch down over the list scrolls the list", {100, 450}, {0, 0}, {0, -120}, 0, 16 * 1.6},
        {"touchpad points over the list", {100, 450}, {0, -7}, {0, 0}, 0, 7 * 1.6},
    };
    for (const Case& c : cases) {
        LayerScroll::shared().settle();
        PanelScrollView::set(screen->rail(), ScrollRoute::Axis::x, 100);
        list->verticalScrollBar()->setValue(100);
        EXPECT_TRUE(wheel(c.at, c.pixel, c.angle)) << c.name;
        EXPECT_DOUBLE_EQ(railX(), 100 + c.railMoved) << c.name;
        EXPECT_NEAR(listY(), 100 + c.listMoved, 0.5) << c.name;
    }
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(WindowFixture, AClosedPanelLetsEventsPassAndANoPickIsTraced) {
    tiles.ctx.setPanelOpen(false);
    EXPECT_FALSE(wheel({100, 200}, {0, 0}, {0, -120}));
    EXPECT_DOUBLE_EQ(railX(), 0) << "nothing moved";
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("panel not open")) << lines[0].toStdString();

    tiles.ctx.setPanelOpen(true);
    screen->hide(); // nothing under the pointer scrolls
    EXPECT_TRUE(wheel({100, 450}, {-8, 0}, {0, 0})) << "an open panel takes every event";
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("no pick: axis x raw 8.0 screen workspace row true")) << lines[1].toStdString();
}

TEST_F(WindowFixture, LastInputFollowsTheClockExceptDuringAReveal) {
    wheel({100, 200}, {0, 0}, {0, -120});
    EXPECT_EQ(router.lastInputAt(), now);
    const double before = now;
    router.setInReveal(true);
    wheel({100, 200}, {0, 0}, {0, -120});
    EXPECT_EQ(router.lastInputAt(), before);
    router.setInReveal(false);
}

TEST_F(WindowFixture, TheWindowsWheelEventsReachTheRouterBeforeAnyWidget) {
    router.watch(&window);
    ASSERT_TRUE(window.windowHandle());
    now = 5000;
    const QPointF at(100, 200);
    QWheelEvent e(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Counts the wheel events any widget is handed.
    struct Spy : QObject {
        int widgetWheels = 0;
        bool eventFilter(QObject* o, QEvent* ev) override {
            if (ev->type() == QEvent::Wheel && o->isWidgetType()) ++widgetWheels;
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    QApplication::sendEvent(window.windowHandle(), &e);
    EXPECT_DOUBLE_EQ(railX(), 16 * 1.6);
    EXPECT_EQ(spy.widgetWheels, 0) << "the router consumed it";
    tiles.ctx.setPanelOpen(false);
    QWheelEvent closed(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.windowHandle(), &closed);
    qApp->removeEventFilter(&spy);
    EXPECT_GT(spy.widgetWheels, 0) << "a closed panel's events go their normal way";
    EXPECT_EQ(router.lastInputAt(), 5000);
}

TEST_F(WindowFixture, ABackwardSidewaysSwipeIsOfferedToTheWayBackOncePerGesture) {
    // Each case is one gesture of `steps` events 16 ms apart over the rail (or the list).
    struct Case {
        const char* name;
        QPoint at, pixel, angle;
        int steps;
        bool answer;      // what the way back answers
        int asked;        // times it is asked
        double railMoved; // where the rail ends, from 100
        double listMoved;
    };
    const Case cases[] = {
        {"short backward touchpad swipe, taken", {100, 200}, {6, 0}, {}, 1, true, 1, 0, 0},
        {"long backward touchpad swipe, taken whole", {100, 200}, {12, 0}, {}, 8, true, 1, 0, 0},
        {"backward swipe the way back declines scrolls back", {100, 200}, {10, 0}, {}, 3, false, 1, -48, 0},
        {"backward sideways wheel notch", {100, 200}, {}, {120, 0}, 1, true, 1, 0, 0},
        {"forward swipe scrolls on", {100, 200}, {-10, 0}, {}, 3, true, 0, 48, 0},
        {"downward swipe over the list", {100, 450}, {0, -10}, {}, 3, true, 0, 0, 48},
        {"upward swipe over the list", {100, 450}, {0, 10}, {}, 3, true, 0, 0, -48},
        {"a wheel notch down over the rail", {100, 200}, {}, {0, -120}, 1, true, 0, 16 * 1.6, 0},
    };
    for (const Case& c : cases) {
        LayerScroll::shared().settle();
        PanelScrollView::set(screen->rail(), ScrollRoute::Axis::x, 100);
        list->verticalScrollBar()->setValue(100);
        back.asked = 0;
        back.answer = c.answer;
        now += 1000;
        for (int i = 0; i < c.steps; ++i) {
            now += 16;
            QWheelEvent e(c.at, window.mapToGlobal(c.at), c.pixel, c.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            EXPECT_TRUE(router.handle(e, &window)) << c.name << " step " << i << ": an open panel takes it";
        }
        EXPECT_EQ(back.asked, c.asked) << c.name;
        EXPECT_NEAR(railX(), 100 + c.railMoved, 0.5) << c.name;
        EXPECT_NEAR(listY(), 100 + c.listMoved, 0.5) << c.name;
    }
    // A forward swipe right after a taken one scrolls as usual.
    LayerScroll::shared().settle();
    PanelScrollView::set(screen->rail(), ScrollRoute::Axis::x, 100);
    back.answer = true;
    const auto step = [&](QPoint pixel) {
        now += 16;
        QWheelEvent e(QPointF(100, 200), window.mapToGlobal(QPointF(100, 200)), pixel, QPoint(), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        router.handle(e, &window);
    };
    now += 1000;
    step({10, 0});
    step({10, 0});
    step({-10, 0}); // a reversal starts a new gesture
    step({-10, 0});
    EXPECT_NEAR(railX(), 100 + 32, 0.5);
}

} // namespace
