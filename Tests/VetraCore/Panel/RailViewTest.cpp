#include "VetraCore/Panel/RailView.h"

#include <gmock/gmock.h>
#include <limits>

using namespace vetra;
using namespace vetra::RailView;

namespace {

using Opt = std::optional<double>;

TEST(RailView, RevealTable) {
    enum Fn { left, lead, chip };
    struct Case {
        Fn fn;
        Box box;
        Item item;
        double pad;
        Opt expected;
    };
    const Case cases[] = {
        // Ahead and fitting between two gutters: trailing edge a gutter in.
        {left, {0, 300, 1000}, {400, 200}, 36, 336},
        // Too wide for two gutters: leading edge a gutter in.
        {left, {0, 300, 1000}, {400, 250}, 36, 364},
        // Behind the offset: leading edge a gutter in.
        {left, {500, 300, 1000}, {200, 100}, 36, 164},
        // One point of slack on each side still counts as visible.
        {left, {100, 300, 1000}, {99, 302}, 36, std::nullopt},
        {left, {100, 300, 1000}, {98, 100}, 36, 62},
        // No overflow: every target clamps to 0.
        {left, {0, 300, 200}, {400, 100}, 36, std::nullopt},
        {lead, {0, 300, 200}, {400, 100}, 36, std::nullopt},
        {chip, {0, 300, 200}, {400, 100}, 40, std::nullopt},
        // Clamped to the largest offset.
        {left, {0, 300, 1000}, {950, 50}, 36, 700},
        {lead, {100, 300, 1000}, {116, 10}, 36, 80},
        {lead, {100, 300, 1000}, {137, 10}, 36, std::nullopt}, // 101 is within a point
        {lead, {100, 300, 1000}, {138, 10}, 36, 102},
        // Rounding half up after clamping.
        {lead, {0, 300, 1000}, {46.5, 10}, 36, 11},
        {lead, {0, 300, 1000}, {46.49, 10}, 36, 10},
        // Strip: trailing fade only, clear part 0…160.
        {chip, {0, 200, 500}, {180, 60}, 40, 80},
        {chip, {0, 200, 500}, {100, 61}, 40, std::nullopt}, // one point under the fade is clear
        {chip, {0, 200, 500}, {100, 62}, 40, 2},
        // Both fades: clear part 140…260; a chip under the leading fade.
        {chip, {100, 200, 500}, {120, 30}, 40, 80},
        // At the end: no trailing fade, the clear part reaches the edge.
        {chip, {300, 200, 500}, {450, 50}, 40, std::nullopt},
        // Wider than the clear part, its trailing edge hidden: aligned by that edge.
        {chip, {100, 200, 500}, {150, 200}, 40, 190},
    };
    for (const auto& c : cases) {
        Opt got = c.fn == left   ? revealLeft(c.box, c.item, c.pad)
                  : c.fn == lead ? revealLead(c.box, c.item, c.pad)
                                 : chipRevealLeft(c.box, c.item, c.pad);
        EXPECT_EQ(got, c.expected) << "fn " << c.fn << " box " << c.box.scrollLeft << "/"
                                   << c.box.width << "/" << c.box.scrollWidth << " item "
                                   << c.item.left << "+" << c.item.width;
    }
}

TEST(RailView, FadeTable) {
    struct Case {
        double pos, size, client;
        std::optional<SideFade> side;
        std::optional<Fade> upright;
    };
    const Case cases[] = {
        {0, 500, 200, SideFade::right, Fade::bottom},
        {150, 500, 200, SideFade::both, Fade::both},
        {300, 500, 200, SideFade::left, Fade::top},
        {0, 200, 200, std::nullopt, std::nullopt},
        {1, 202, 200, std::nullopt, std::nullopt}, // exactly one point hidden on each side
        {1.5, 203, 200, SideFade::both, Fade::both},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sideFade(c.pos, c.size, c.client), c.side) << c.pos << " " << c.size;
        EXPECT_EQ(fadeEdges(c.pos, c.size, c.client), c.upright) << c.pos << " " << c.size;
    }
}

TEST(RailView, FadeNamesRoundTripAndRejectOthers) {
    for (auto f : {Fade::top, Fade::bottom, Fade::both})
        EXPECT_EQ(parseFade(rawValue(f)), f);
    for (auto f : {SideFade::left, SideFade::right, SideFade::both})
        EXPECT_EQ(parseSideFade(rawValue(f)), f);
    EXPECT_EQ(rawValue(SideFade::right), "right");
    EXPECT_EQ(parseFade("left"), std::nullopt);
    EXPECT_EQ(parseSideFade("top"), std::nullopt);
    EXPECT_EQ(parseSideFade(""), std::nullopt);
}

TEST(RailView, PressRevertTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double lastInput, now, scrollLeft;
        Opt expected;
    };
    const Case cases[] = {
        {900, 1500, 120, 50},
        {900, 1600, 120, 50}, // the window's last millisecond still reverts
        {900, 1601, 120, std::nullopt},
        {1000, 1500, 120, std::nullopt}, // input at the moment of the press counts as after
        {inf, 1500, 120, std::nullopt},
        {900, 1500, 51, std::nullopt},
        {900, 1500, 48.5, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pressRevert({1000, 50}, c.lastInput, c.now, c.scrollLeft, 600), c.expected)
            << c.lastInput << " " << c.now << " " << c.scrollLeft;
}

} // namespace
