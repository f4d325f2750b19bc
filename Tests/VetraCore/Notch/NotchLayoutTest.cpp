#include "VetraCore/Notch/NotchLayout.h"

#include <gtest/gtest.h>

using namespace vetra;
namespace NL = NotchLayout;
using Side = PillPlacement::Side;

namespace {
const NotchMetrics kFlat{false, 0, 24, 1440};
const NotchMetrics kNotch{true, 185, 32, 1512};

// Restores the process-wide pill height after a test that fits a screen.
struct PillHeightGuard {
    ~PillHeightGuard() { NL::fit(NotchMetrics{false, 0, 44, 0}); }
};
} // namespace

TEST(NotchLayout, GeometryWithoutRestsUsesThePill) {
    const Shape pill{10, 110, 30};
    const IslandGeometry g = IslandGeometry::make(200, 100, pill, {0, 200, 56}, {18, 182, 70}, std::nullopt);
    EXPECT_EQ(g.rest, pill);
    EXPECT_EQ(g.restHover, pill);
    EXPECT_EQ(g.shape(IslandMode::collapsed), pill);
    EXPECT_EQ(g.hoverShape(IslandMode::peek), g.peek);
    const IslandGeometry h = IslandGeometry::make(200, 100, pill, {}, {}, 60.0, Shape{1, 2, 0});
    EXPECT_EQ(h.restHover, (Shape{1, 2, 0}));
}

TEST(NotchLayout, MeasuringScreens) {
    struct Case {
        double width, inset;
        std::optional<double> left, right;
        double menu;
        NotchMetrics want;
    };
    const Case cases[] = {
        {1512, 32, 600, 590, 24, {true, 322, 32, 1512}},
        {1512, 0, 600, 590, 24, {false, 0, 24, 1512}},
        {1000, 32, 480, 480, 24, {false, 0, 24, 1000}},     // a gap of exactly 40
        {1000, 32, 480, 479.5, 24, {true, 40.5, 32, 1000}}, // 40.5
        {1920, 32, std::nullopt, 590, 27, {false, 0, 27, 1920}},
        {100, 32, 80, 80, 24, {false, 0, 24, 100}}, // negative gap
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotchMetrics::measure(c.width, c.inset, c.left, c.right, c.menu), c.want)
            << c.width << " " << c.inset;
    EXPECT_EQ(NotchMetrics::reservedTop(0, 27), 27);
    EXPECT_EQ(NotchMetrics::reservedTop(0, 0), 0);
    EXPECT_EQ(NotchMetrics::reservedTop(1080, 1050), 0);
}

TEST(NotchLayout, PillHeightFollowsTheMenuBar) {
    PillHeightGuard guard;
    const std::pair<double, double> cases[] = {{17.9, 24}, {18, 18}, {37, 37}, {50, 44}};
    for (auto [menu, want] : cases) {
        EXPECT_EQ(NL::height({false, 0, menu, 1000}), want) << menu;
        NL::fit({false, 0, menu, 1000});
        EXPECT_EQ(NL::pillHeight(), want);
        EXPECT_EQ(NL::shelfHoldHeight(), want + 60);
    }
}

TEST(NotchLayout, WidthsAndSizes) {
    EXPECT_EQ(NL::pillWidth(kFlat, 52, true), 136);
    EXPECT_EQ(NL::pillWidth(kFlat, 60, false), 200);
    EXPECT_EQ(NL::pillWidth(kFlat, 110, false), 220);
    EXPECT_EQ(NL::pillWidth(kNotch, 60, false), 305);
    EXPECT_EQ(NL::cappedWidth(kFlat, 52), NL::pillWidth(kFlat, 52, true));
    EXPECT_EQ(NL::wingWidth(kNotch), 60);
    EXPECT_EQ(NL::wingWidth(kFlat), 100);
    EXPECT_EQ(NL::shapeCut(kFlat), 200);
    EXPECT_EQ(NL::cssCut(kFlat), 0);
    EXPECT_EQ(NL::liveWing(0), 72);
    EXPECT_EQ(NL::liveWing(-20), 60);
    EXPECT_EQ(NL::liveWing(31), 104);
    EXPECT_EQ(NL::panelSize(kNotch), (std::pair{880.0, 392.0}));
    EXPECT_EQ(NL::panelSize({false, 0, 24, 1000}), (std::pair{700.0, 392.0}));
    EXPECT_EQ(NL::panelSize({false, 0, 24, 400}), (std::pair{384.0, 392.0}));
    EXPECT_EQ(NL::windowSize({false, 0, 24, 1000}), (std::pair{736.0, 422.0}));
    EXPECT_EQ(NL::petSlots(kNotch), 2);
    EXPECT_EQ(NL::petSlots(kFlat), 3);
    EXPECT_EQ(NL::chipX(kFlat, 916), 558);
}

TEST(NotchLayout, Chips) {
    EXPECT_EQ(NL::chipMax(kFlat, 916), 440);
    EXPECT_EQ(NL::chipMax(kFlat, 300.5), 268);
    EXPECT_EQ(NL::chipMax(kFlat, 20), 0);
    EXPECT_EQ(NL::chipWidth(50.2, 30, 0, 440), 128);
    EXPECT_EQ(NL::chipWidth(50.2, 30, 0, 100), 100);
    EXPECT_EQ(NL::chipWidth(50.2, 30, 200, 440), 200);
    EXPECT_EQ(NL::chipWidth(300, 30, 0, 440), 352);
}

TEST(NotchLayout, FacesAndGlyphMeasures) {
    EXPECT_EQ(NL::facesWidth(0, 18, 20), 0);
    EXPECT_EQ(NL::facesWidth(3, 18, 20), 90);
    EXPECT_EQ(NL::facesWidth(2, 0, 20), 44);
    EXPECT_EQ(NL::pillRadius(44), 14);
    EXPECT_EQ(NL::pillRadius(24), 9);
    EXPECT_EQ(NL::endInset(24), 7);
    EXPECT_EQ(NL::endInset(44), 11);
    EXPECT_EQ(NL::fitEnds(kNotch, 44), 13);
    EXPECT_EQ(NL::fitRoom(52, 11), 41);
    EXPECT_EQ(NL::glyph(24), 16);
    EXPECT_EQ(NL::glyph(44), 20);
    EXPECT_EQ(NL::vetraCell(24), 26); // round(16 * 1.06 / (45/68)) = round(25.63)
    EXPECT_EQ(NL::vetraCell(44), 32);
    EXPECT_EQ(NL::snap(1.26, 2), 1.5);
    EXPECT_EQ(NL::vetraTop(24, 2), -2); // 12 - 26 * 36/68 = -1.76 on a half-point grid
    EXPECT_EQ(NL::vetraTop(44, 2), 5);
    EXPECT_EQ(NL::glyphTop(24, 16, 2), 4);
    EXPECT_EQ(NL::anchored(Side::right, 20, 100, 200, 24), 173);
    EXPECT_EQ(NL::anchored(Side::left, 20, 100, 200, 24), 107);
}

TEST(NotchLayout, IslandGeometryRests) {
    PillHeightGuard guard;
    NL::fit({false, 0, 30, 1000});
    // No notch, window 736: pill of 200 centred at 368.
    const IslandGeometry g =
        NL::geometry(kFlat, 736, 422, 128, 56, 40.0, 60, NotchStyle::alwaysOn, false, false);
    EXPECT_EQ(g.pill, (Shape{268, 468, 30}));
    EXPECT_EQ(g.peek, (Shape{248, 488, 56})); // half of 200 + 20 beats half the chip
    EXPECT_EQ(g.panel, (Shape{18, 718, 392}));
    EXPECT_EQ(g.peekInk, 40.0);
    EXPECT_EQ(g.rest, g.pill);
    const IslandGeometry wide =
        NL::geometry(kFlat, 736, 422, 900, 56, std::nullopt, 60, NotchStyle::alwaysOn, false, false);
    EXPECT_EQ(wide.peek, (Shape{16, 720, 56})); // capped at the window margin
    const IslandGeometry minimal =
        NL::geometry(kFlat, 736, 422, 0, 56, std::nullopt, 60, NotchStyle::minimal, false, false);
    EXPECT_EQ(minimal.rest, (Shape{268, 468, 0}));
    EXPECT_EQ(minimal.restHover, (Shape{268, 468, 4}));
    const IslandGeometry tuck =
        NL::geometry(kFlat, 736, 422, 0, 56, std::nullopt, 60, NotchStyle::minimal, true, false);
    EXPECT_EQ(tuck.rest, (Shape{268, 468, 0}));
    EXPECT_EQ(tuck.restHover, (Shape{256, 480, 3}));
    const auto [bare, hover] = NL::bare(kNotch, 916);
    EXPECT_EQ(bare, (Shape{365.5, 550.5, 32}));
    EXPECT_EQ(hover, (Shape{359.5, 556.5, 38}));
    // A window narrower than the pill keeps the pill inside it.
    EXPECT_EQ(NL::geometry(kFlat, 150, 422, 0, 56, std::nullopt, 60, NotchStyle::alwaysOn, false, false).pill,
              (Shape{0, 150, 30}));
}

TEST(NotchLayout, WideWingNeed) {
    const PillPlacement standard = PillPlacement::standard();
    EXPECT_EQ(NL::wingNeed(standard, true, true, std::nullopt), 122);
    EXPECT_EQ(NL::wingNeed(standard, true, false, std::nullopt), 88);
    EXPECT_EQ(NL::wingNeed(standard, false, true, std::nullopt), 94);
    EXPECT_EQ(NL::wingNeed(standard, false, false, std::nullopt), 60);
    EXPECT_EQ(NL::wingNeed({Side::right, Side::left, true}, true, false, 104.0), 132); // bars with the mascot
}

TEST(NotchLayout, WideSlotsBarsWithFacesAndShelf) {
    const double win = 736;
    const double w = NL::wingNeed(PillPlacement::standard(), true, true, std::nullopt);
    const PillSlots s = NL::wideSlots(kFlat, win, w, PillPlacement::standard(), true, true, false, 0);
    const double L = (win - 244) / 2, R = L + 244;
    EXPECT_EQ(s.faces, (Span{R - 122, R - 68}));
    EXPECT_EQ(s.shelfZone, (Span{R - 66, R - 34}));
    EXPECT_EQ(s.vizX, (R - 34 + R - 6) / 2 - 12.5);
    EXPECT_EQ(s.musicZone, (Span{R - 38, R}));
    EXPECT_EQ(s.vetraX, L + 61 - 17); // centred in the whole left wing
    EXPECT_FALSE(s.liveMirrored);
    EXPECT_EQ(s.facesSide, Side::right);
    EXPECT_EQ(s.facesLeft(20), R - 122 + 17);
    EXPECT_EQ(s.facesLeft(80), R - 122 + 6);
}

TEST(NotchLayout, WideSlotsWithLiveLineMirrored) {
    const PillPlacement p{Side::left, Side::left, true};
    const PillSlots s = NL::wideSlots(kFlat, 736, 60, p, false, false, true, 40);
    const double L = 268, R = 468;
    EXPECT_TRUE(s.liveMirrored);
    EXPECT_EQ(s.vetraX, R - 36);
    EXPECT_EQ(s.liveX, R - 38 - 40);
    EXPECT_EQ(s.faces, (Span{L, L + 100}));
    EXPECT_EQ(s.facesLeft(20), L + 100 - 40 - 20);
    EXPECT_EQ(s.musicZone, (Span{L, L + 38}));
    // Inner bars in the mascot's wing shift the mascot's cell.
    const PillSlots inner =
        NL::wideSlots(kFlat, 736, 88, {Side::right, Side::left, false}, true, false, false, 0);
    const double L2 = (736 - 200) / 2;
    EXPECT_EQ(inner.musicZone, (Span{L2 + 100 - 38, L2 + 100}));
    EXPECT_EQ(inner.vetraX, L2 + (100 + 0 - 28) / 2.0 - 17);
}

TEST(NotchLayout, NarrowWingNeverReversesSpans) {
    // A wing below what the contents need: the faces span collapses at the housing's side.
    for (const PillPlacement& p : {PillPlacement::standard(), PillPlacement{Side::left, Side::left, false}}) {
        const PillSlots s =
            NL::wideSlots(NotchMetrics{true, 200, 32, 1512}, 916, 20, p, true, true, false, -5);
        EXPECT_LE(s.faces.lower, s.faces.upper);
        EXPECT_LE(s.shelfZone.lower, s.shelfZone.upper);
        const double housing = p.faces == Side::right ? s.faces.lower : s.faces.upper;
        EXPECT_EQ(s.faces.lower, housing);
        EXPECT_EQ(s.faces.upper, housing);
    }
    const PillSlots neg = NL::wideSlots(kFlat, 736, 60, PillPlacement::standard(), false, false, true, -30);
    EXPECT_EQ(neg.liveX, 268 + 38); // a negative live width counts as 0
}

TEST(NotchLayout, ShelfMeasures) {
    EXPECT_EQ(NL::shelfZone(500, false), (Span{462, 494}));
    EXPECT_EQ(NL::shelfZone(500, true), (Span{434, 466}));
    struct Fit {
        int count;
        double room;
        std::pair<int, int> want;
    };
    for (const Fit& f : {Fit{5, 200, {3, 2}}, Fit{1, 20, {1, 0}}, Fit{4, 20, {0, 4}}, Fit{3, 200, {3, 0}},
                         Fit{0, 20, {0, 0}}})
        EXPECT_EQ(NL::shelfFit(f.count, f.room), f.want) << f.count << " " << f.room;
    EXPECT_EQ(NL::shelfWindow(10, 4, 6), 3);
    EXPECT_EQ(NL::shelfWindow(10, 4, 1), 0);
    EXPECT_EQ(NL::shelfWindow(10, 4, 9), 6);
    EXPECT_EQ(NL::shelfWindow(10, 4, std::nullopt), 0);
    EXPECT_EQ(NL::shelfWindow(3, 4, 2), 0);
    EXPECT_EQ(NL::shelfWindow(10, 0, 5), 0);
}
