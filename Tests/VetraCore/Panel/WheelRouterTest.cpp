#include "VetraCore/Panel/WheelRouter.h"

#include <gmock/gmock.h>
#include <map>
#include <set>

using namespace vetra;
using ScrollRoute::Axis;
using ScrollRoute::Metrics;

namespace {

// root(0) > row(1) > tile(2) > list(3) > cell(4);  root(0) > bare tile(9)
// root(0) > strip(5) > chip(6)
struct Panel {
    std::map<int, int> parents{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {9, 1}, {5, 0}, {6, 5}};
    std::map<std::pair<int, Axis>, Metrics> scrollers{
        {{1, Axis::x}, {100, 1000, 400}},
        {{3, Axis::y}, {100, 600, 200}},
        {{5, Axis::x}, {0, 300, 200}},
    };
    std::set<int> off;
    std::set<int> foreign; // scrollers of another window
    std::optional<int> under = 4;
    int hits = 0;
    int repicks = 0;

    WheelPanel<int> panel() {
        WheelPanel<int> p;
        p.open = true;
        p.screen = QStringLiteral("workspace");
        p.view = {
            [this](const int& n) -> std::optional<int> {
                auto it = parents.find(n);
                return it == parents.end() ? std::nullopt : std::optional<int>(it->second);
            },
            [this](const int& n, Axis a) { return scrollers.count({n, a}) > 0; },
            [this](const int& n, Axis a) {
                auto it = scrollers.find({n, a});
                return it == scrollers.end() ? Metrics{} : it->second;
            },
            [this](const int& n) { return off.count(n) > 0; },
            [](const int& a, const int& b) { return a == b; },
        };
        p.route = [] { return ScrollRoute::Route<int>{1, {5}}; };
        p.hit = [this] { ++hits; return under; };
        p.movable = [this](const int& n) { return foreign.count(n) == 0; };
        p.repicking = [this] { ++repicks; };
        p.name = [](const int& n) { return QStringLiteral("View%1").arg(n); };
        p.hitChain = [this] { return QStringLiteral("Cell<List"); };
        return p;
    }

    double pos(int node, Axis axis) { return scrollers[{node, axis}].pos; }

    // Applies a router's move the way the native side does.
    void apply(const WheelRouter<int>::Outcome& o) {
        if (o.move)
            scrollers[{o.move->node, o.move->axis}].pos = o.move->target;
    }
};

WheelInput wheel(double notchesX, double notchesY) { return {{}, {notchesX * 120, notchesY * 120}}; }
WheelInput pad(double x, double y) { return {{x, y}, {}}; }

TEST(WheelDeltas, PixelDeltaWinsElseNotchesInLines) {
    struct Case {
        WheelInput in;
        WheelDelta expected;
    };
    const Case cases[] = {
        {pad(0, -10), {0, 10, 1}},
        {pad(4, 0), {-4, 0, 1}},
        {{{0, -10}, {0, -120}}, {0, 10, 1}}, // a touchpad reports both: pixels win
        {wheel(0, -1), {0, 1, 16}},
        {wheel(0, 0.5), {0, -0.5, 16}}, // a high-resolution wheel without pixels
        {wheel(1, 0), {-1, 0, 16}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WheelDeltas::of(c.in), c.expected)
            << c.in.pixelDelta.y() << " " << c.in.angleDelta.y();
}

// Which scroller moves, and where to, for the first event of a latch at each place.
TEST(WheelRouter, FirstStepTable) {
    using Move = WheelRouter<int>::Move;
    struct Case {
        const char* name;
        std::optional<int> under;
        WheelInput in;
        std::optional<Move> expected;
    };
    const Case cases[] = {
        {"one line down over a list", 4, wheel(0, -1), Move{3, Axis::y, 125.6}},
        {"touchpad 10 points down over a list", 4, pad(0, -10), Move{3, Axis::y, 116}},
        {"a big wheel stops at the list's end", 4, wheel(0, -20), Move{3, Axis::y, 400}},
        {"a big wheel up stops at 0", 4, wheel(0, 20), Move{3, Axis::y, 0}},
        {"vertical over a tile without a list moves the row", 9, wheel(0, -1), Move{1, Axis::x, 125.6}},
        {"sideways over the strip moves the strip", 6, pad(-10, 0), Move{5, Axis::x, 16}},
        {"nothing under the pointer moves the row", std::nullopt, pad(-10, 0), Move{1, Axis::x, 116}},
    };
    for (const auto& c : cases) {
        Panel p;
        p.under = c.under;
        WheelRouter<int> router;
        const auto o = router.handle(c.in, 1000, p.panel());
        EXPECT_TRUE(o.consumed) << c.name;
        EXPECT_EQ(o.move, c.expected) << c.name;
        EXPECT_EQ(o.miss, std::nullopt) << c.name;
    }
}

TEST(WheelRouter, ClosedPanelPassesTheEventOnWithAMiss) {
    Panel p;
    auto panel = p.panel();
    panel.open = false;
    WheelRouter<int> router;
    const auto o = router.handle(pad(0, -10), 1000, panel);
    EXPECT_FALSE(o.consumed);
    EXPECT_EQ(o.move, std::nullopt);
    EXPECT_EQ(o.miss, QStringLiteral("panel not open"));
    EXPECT_EQ(p.hits, 0);
}

TEST(WheelRouter, ZeroDeltasAreConsumedAndChangeNothing) {
    Panel p;
    WheelRouter<int> router;
    const auto o = router.handle(pad(0, 0), 1000, p.panel());
    EXPECT_TRUE(o.consumed);
    EXPECT_EQ(o.move, std::nullopt);
    EXPECT_EQ(p.hits, 0);
}

TEST(WheelRouter, ALatchKeepsItsScrollerAndPicksOnlyOnce) {
    Panel p;
    WheelRouter<int> router;
    double now = 1000;
    // Scroll the list to its end; the rest of the latch is not handed to the row.
    for (int i = 0; i < 30; ++i, now += 16) {
        const auto o = router.handle(pad(0, -20), now, p.panel());
        p.apply(o);
        ASSERT_TRUE(o.move.has_value()) << i;
        EXPECT_EQ(o.move->node, 3) << i;
    }
    EXPECT_EQ(p.pos(3, Axis::y), 400);
    EXPECT_EQ(p.pos(1, Axis::x), 100);
    EXPECT_EQ(p.hits, 1);
    EXPECT_EQ(p.repicks, 1);
    // After a pause a new latch picks again: the list has no room, so nothing moves.
    const auto o = router.handle(pad(0, -20), now + 200, p.panel());
    EXPECT_EQ(p.hits, 2);
    EXPECT_EQ(o.move, std::nullopt);
    EXPECT_EQ(o.miss, QStringLiteral("no pick: axis y raw 20.0 screen workspace row true "
                                     "latched nil hit Cell<List"));
    // Reversing picks again and moves the list back up.
    const auto back = router.handle(pad(0, 5), now + 216, p.panel());
    EXPECT_EQ(p.hits, 3);
    ASSERT_TRUE(back.move.has_value());
    EXPECT_EQ(back.move->target, 392);
}

TEST(WheelRouter, SwipeBackSwallowsItsLatchOnly) {
    Panel p;
    WheelRouter<int> router;
    int asked = 0;
    router.onSwipeBack_ = [&] { ++asked; return true; };
    // A forward swipe latches the row first; the swipe back must not move it.
    ASSERT_TRUE(router.handle(pad(-8, 0), 900, p.panel()).move.has_value());
    // Platform delta x positive is backward.
    for (int i = 0; i < 3; ++i) {
        const auto o = router.handle(pad(8, 0), 1000 + i * 16, p.panel());
        EXPECT_TRUE(o.consumed);
        EXPECT_EQ(o.move, std::nullopt) << i;
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(p.hits, 1);
    const auto forward = router.handle(pad(-8, 0), 1100, p.panel());
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(forward.move.has_value());
    EXPECT_EQ(forward.move->node, 1);

    WheelRouter<int> unused;
    unused.onSwipeBack_ = [] { return false; };
    const auto o = unused.handle(pad(8, 0), 1000, p.panel());
    ASSERT_TRUE(o.move.has_value()); // not used: the row scrolls back
    EXPECT_EQ(o.move->node, 1);
}

TEST(WheelRouter, UnmovablePickMissesOnceAndNamesIt) {
    Panel p;
    p.foreign.insert(3); // the list belongs to another window
    WheelRouter<int> router;
    const auto first = router.handle(pad(0, -10), 1000, p.panel());
    const auto second = router.handle(pad(0, -10), 1016, p.panel());
    EXPECT_EQ(first.move, std::nullopt);
    ASSERT_TRUE(first.miss.has_value());
    EXPECT_THAT(first.miss->toStdString(), testing::HasSubstr(" latched View3 hit "));
    EXPECT_TRUE(second.consumed);
    EXPECT_EQ(second.move, std::nullopt);
    EXPECT_EQ(second.miss, std::nullopt); // traced once per latch
}

TEST(WheelRouter, ALatchedScrollerThatGoesOffStopsMoving) {
    Panel p;
    WheelRouter<int> router;
    EXPECT_TRUE(router.handle(pad(0, -10), 1000, p.panel()).move.has_value());
    p.off.insert(2); // its tile is hidden mid-latch
    const auto o = router.handle(pad(0, -10), 1016, p.panel());
    EXPECT_TRUE(o.consumed);
    EXPECT_EQ(o.move, std::nullopt);
    EXPECT_EQ(o.miss, std::nullopt);
}

TEST(WheelRouter, NoRootNeverHitTests) {
    Panel p;
    auto panel = p.panel();
    panel.hasRoot = false;
    WheelRouter<int> router;
    const auto o = router.handle(pad(0, -10), 1000, panel);
    EXPECT_EQ(p.hits, 0);
    ASSERT_TRUE(o.miss.has_value());
    EXPECT_TRUE(o.miss->endsWith(QStringLiteral("hit no root")));
}

TEST(WheelRouter, RevealKeepsLastInputTime) {
    Panel p;
    WheelRouter<int> router;
    router.handle(pad(0, -10), 1000, p.panel());
    EXPECT_EQ(router.lastInputAt(), 1000);
    router.setInReveal(true);
    const auto o = router.handle(pad(0, -10), 1016, p.panel());
    EXPECT_TRUE(o.move.has_value()); // still scrolls
    EXPECT_EQ(router.lastInputAt(), 1000);
}

} // namespace
