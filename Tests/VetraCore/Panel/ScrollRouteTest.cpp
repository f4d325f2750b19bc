#include "VetraCore/Panel/ScrollRoute.h"

#include <gmock/gmock.h>
#include <limits>
#include <map>
#include <set>

using namespace vetra;
using ScrollRoute::Axis;
using ScrollRoute::Metrics;

namespace {

// A small panel:  root(0) > row(1) > tile(2) > list(3) > cell(4)
//                 root(0) > strip(5) > chip(6)
//                 root(0) > other(7) (another screen's row) > cell(8)
struct Tree {
    std::map<int, int> parents{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 0}, {6, 5}, {7, 0}, {8, 7}};
    std::map<std::pair<int, Axis>, Metrics> scrollers{
        {{1, Axis::x}, {0, 1000, 400}},
        {{3, Axis::y}, {0, 600, 200}},
        {{5, Axis::x}, {0, 300, 200}},
        {{7, Axis::x}, {0, 1000, 400}},
    };
    std::set<int> off{7};

    ScrollRoute::View<int> view() {
        return {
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
    }
    ScrollRoute::Route<int> route() { return {1, {5}}; }
};

using P = std::optional<ScrollRoute::Pick<int>>;

TEST(ScrollRoute, PickTable) {
    struct Case {
        const char* name;
        std::optional<int> start;
        Axis axis;
        double delta;
        double listPos; // the vertical list's offset (room 0…400)
        double stripSize;
        P expected;
    };
    const Case cases[] = {
        {"no delta", 4, Axis::y, 0, 100, 300, std::nullopt},
        {"list with room down", 4, Axis::y, 5, 100, 300, P({3, Axis::y})},
        {"list with room up", 4, Axis::y, -5, 100, 300, P({3, Axis::y})},
        {"list at its end is not turned sideways", 4, Axis::y, 5, 400, 300, std::nullopt},
        {"list at its top", 4, Axis::y, -5, 0.4, 300, std::nullopt},
        {"just off the top has room", 4, Axis::y, -5, 0.6, 300, P({3, Axis::y})},
        {"sideways over a list goes to the row", 4, Axis::x, 5, 100, 300, P({1, Axis::x})},
        {"vertical over a tile without list moves the row", 2, Axis::y, 5, 100, 300, P({1, Axis::x})},
        {"vertical over the strip moves the strip", 6, Axis::y, -5, 100, 300, P({5, Axis::x})},
        {"strip at its end still takes the delta", 6, Axis::x, -5, 100, 300, P({5, Axis::x})},
        {"strip with one point of overflow is no scroller", 6, Axis::x, 5, 100, 201, P({1, Axis::x})},
        {"strip with 1.5 points of overflow", 6, Axis::x, 5, 100, 201.5, P({5, Axis::x})},
        {"no start goes to the row", std::nullopt, Axis::y, 5, 100, 300, P({1, Axis::x})},
        {"inside an off screen", 8, Axis::x, 5, 100, 300, std::nullopt},
    };
    for (const auto& c : cases) {
        Tree t;
        t.scrollers[{3, Axis::y}].pos = c.listPos;
        t.scrollers[{5, Axis::x}].size = c.stripSize;
        EXPECT_EQ(ScrollRoute::pick(t.view(), c.start, c.axis, c.delta, t.route()), c.expected)
            << c.name;
    }
}

TEST(ScrollRoute, OffAncestorAndOffRowGiveNoPick) {
    Tree t;
    t.off.insert(2); // the tile holding the list is hidden
    EXPECT_EQ(ScrollRoute::pick(t.view(), std::optional<int>(4), Axis::y, 5, t.route()),
              std::nullopt);
    Tree u;
    u.off.insert(1); // the row itself is off: nothing to turn sideways to
    EXPECT_EQ(ScrollRoute::pick(u.view(), std::optional<int>(0), Axis::x, 5, u.route()),
              std::nullopt);
    EXPECT_TRUE(ScrollRoute::inOffSubtree(t.view(), std::optional<int>(4)));
    EXPECT_FALSE(ScrollRoute::inOffSubtree(t.view(), std::optional<int>(6)));
    EXPECT_FALSE(ScrollRoute::inOffSubtree(t.view(), std::optional<int>()));
}

TEST(ScrollRoute, AncestorsInnermostFirst) {
    Tree t;
    EXPECT_EQ(ScrollRoute::ancestors(t.view(), std::optional<int>(4)), (QList<int>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(ScrollRoute::ancestors(t.view(), std::optional<int>()).isEmpty());
}

TEST(ScrollRoute, ClampTable) {
    struct Case {
        Metrics m;
        double delta, expected;
    };
    const Case cases[] = {
        {{100, 1000, 400}, 25.6, 125.6},
        {{10, 1000, 400}, -25, 0},
        {{590, 1000, 400}, 25, 600},
        {{0, 300, 400}, 25, 0}, // content shorter than the view
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ScrollRoute::clamp(c.m, c.delta), c.expected) << c.m.pos << " " << c.delta;
}

using Step = WheelGesture::Step;
using S = std::optional<Step>;

TEST(WheelGesture, StepTable) {
    struct Event {
        double dx, dy, at;
        S expected;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"first event starts a latch", {{0, 3, 0, Step{Axis::y, 3, true}}, {0, 2, 10, Step{Axis::y, 2, false}}}},
        {"140 ms apart is one gesture", {{0, 3, 0, Step{Axis::y, 3, true}}, {0, 3, 140, Step{Axis::y, 3, false}}}},
        {"141 ms apart starts anew", {{0, 3, 0, Step{Axis::y, 3, true}}, {0, 3, 141, Step{Axis::y, 3, true}}}},
        {"zero deltas neither step nor prolong",
         {{0, 3, 0, Step{Axis::y, 3, true}}, {0, 0, 100, std::nullopt}, {0, 3, 200, Step{Axis::y, 3, true}}}},
        {"equal deltas step along y before the lock", {{2, 2, 0, Step{Axis::y, 2, true}}}},
        {"before the lock the axis follows each event",
         {{0, 2, 0, Step{Axis::y, 2, true}}, {3, 1, 10, Step{Axis::x, 3, true}}}},
        {"six points do not lock; passing six locks to the longer travel",
         {{0, 6, 0, Step{Axis::y, 6, true}}, {3, 0, 10, Step{Axis::x, 3, true}},
          {2, 1, 20, Step{Axis::y, 1, true}}, {4, 0, 30, std::nullopt}}},
        {"equal travel locks to y",
         {{4, 0, 0, Step{Axis::x, 4, true}}, {0, 4, 10, Step{Axis::y, 4, true}},
          {3, 3, 20, Step{Axis::y, 3, false}}, {5, 0, 30, std::nullopt}}},
        {"a locked y ignores pure x but counts it as activity",
         {{0, 8, 0, Step{Axis::y, 8, true}}, {9, 0, 130, std::nullopt}, {0, 2, 260, Step{Axis::y, 2, false}}}},
        {"reversal repicks once",
         {{0, 8, 0, Step{Axis::y, 8, true}}, {0, -2, 10, Step{Axis::y, -2, true}},
          {0, -2, 20, Step{Axis::y, -2, false}}}},
        {"a new gesture clears the lock",
         {{0, 8, 0, Step{Axis::y, 8, true}}, {5, 0, 200, Step{Axis::x, 5, true}}}},
    };
    for (const auto& c : cases) {
        WheelGesture g;
        int i = 0;
        for (const auto& e : c.events) {
            EXPECT_EQ(g.feed(e.dx, e.dy, e.at), e.expected) << c.name << " event " << i;
            ++i;
        }
    }
}

TEST(WheelGesture, ZeroEventLeavesLastAtAlone) {
    WheelGesture g;
    EXPECT_EQ(g.lastAt_, -std::numeric_limits<double>::infinity());
    g.feed(0, 0, 50);
    EXPECT_EQ(g.lastAt_, -std::numeric_limits<double>::infinity());
    g.feed(1, 0, 60);
    EXPECT_EQ(g.lastAt_, 60);
}

} // namespace
