#include "ScriptedDice.h"
#include "VetraCore/Play/Twenty48.h"

#include <gmock/gmock.h>

using namespace vetra;
using vetra::test::ScriptedDice;
using Slide = Twenty48::Dir;
using Rows = std::array<std::array<int, 4>, 4>;

namespace {

Rows oneRow(std::array<int, 4> row) { return Rows{row, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}; }

TEST(Twenty48, SlideTable) {
    struct Case {
        const char* name;
        std::array<int, 4> row;
        Slide dir;
        std::array<int, 4> after;
        int gained;
        QList<int> merged; // ids (columns + 1 of the first row)
        int gone;
    };
    const Case cases[] = {
        {"four twos left", {2, 2, 2, 2}, Slide::left, {4, 4, 0, 0}, 8, {1, 3}, 2},
        {"a new 4 does not take the old 4", {2, 2, 4, 0}, Slide::left, {4, 4, 0, 0}, 4, {1}, 1},
        {"fours then an eight", {4, 4, 8, 0}, Slide::left, {8, 8, 0, 0}, 8, {1}, 1},
        {"across the gap left", {2, 0, 0, 2}, Slide::left, {4, 0, 0, 0}, 4, {1}, 1},
        {"across the gap right", {2, 0, 0, 2}, Slide::right, {0, 0, 0, 4}, 4, {2}, 1},
        {"pairs from the leading edge", {2, 2, 2, 0}, Slide::right, {0, 0, 2, 4}, 4, {3}, 1},
        {"shift without merge", {0, 2, 0, 4}, Slide::left, {2, 4, 0, 0}, 0, {}, 0},
    };
    for (const auto& c : cases) {
        Twenty48 b = Twenty48::fromRows(oneRow(c.row));
        const auto slide = b.slide(c.dir);
        EXPECT_TRUE(slide.moved) << c.name;
        EXPECT_EQ(b.grid()[0], c.after) << c.name;
        EXPECT_EQ(slide.gained, c.gained) << c.name;
        EXPECT_EQ(b.score, c.gained) << c.name;
        EXPECT_EQ(slide.merged, c.merged) << c.name;
        EXPECT_EQ(slide.gone.size(), c.gone) << c.name;
        EXPECT_EQ(b.tiles.size(), std::count_if(c.after.begin(), c.after.end(), [](int v) { return v != 0; }))
            << c.name;
    }
}

TEST(Twenty48, SwallowedTilesListTheirOldValueOnTheSurvivorsCell) {
    Twenty48 b = Twenty48::fromRows(oneRow({2, 0, 0, 2}));
    const auto slide = b.slide(Slide::right);
    ASSERT_EQ(slide.gone.size(), 1);
    EXPECT_EQ(slide.gone[0], (Twenty48::Tile{1, 2, 0, 3}));
    ASSERT_EQ(b.tiles.size(), 1);
    EXPECT_EQ(b.tiles[0], (Twenty48::Tile{2, 4, 0, 3}));
}

TEST(Twenty48, VerticalSlidesWalkColumns) {
    Twenty48 b = Twenty48::fromRows(Rows{{{2, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {4, 0, 0, 4}}});
    const auto slide = b.slide(Slide::up);
    EXPECT_EQ(b.grid(), (Rows{{{4, 0, 0, 4}, {4, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}));
    EXPECT_EQ(slide.gained, 4);
}

TEST(Twenty48, AStuckMoveChangesNothing) {
    Twenty48 b = Twenty48::fromRows(oneRow({2, 4, 0, 0}));
    const Twenty48 before = b;
    const auto slide = b.slide(Slide::left);
    EXPECT_EQ(slide, Twenty48::Slide{});
    EXPECT_EQ(b, before);
}

TEST(Twenty48, CanMoveTable) {
    const Rows stuck{{{2, 4, 2, 4}, {4, 2, 4, 2}, {2, 4, 2, 4}, {4, 2, 4, 2}}};
    Rows onePair = stuck;
    onePair[3][3] = 4; // beside the 4 at (3,2)
    Rows oneHole = stuck;
    oneHole[1][1] = 0;
    EXPECT_FALSE(Twenty48::fromRows(stuck).canMove());
    EXPECT_TRUE(Twenty48::fromRows(onePair).canMove());
    EXPECT_TRUE(Twenty48::fromRows(oneHole).canMove());
}

TEST(Twenty48, AddTileTable) {
    struct Case {
        double roll;
        Twenty48::Tile tile;
    };
    // Empty cells of the board below: (0,2), (0,3), (1,0) ... (3,3), 14 in all.
    const Case cases[] = {{0, {3, 2, 0, 2}}, {0.95, {3, 4, 3, 3}}, {0.89, {3, 2, 3, 2}}};
    for (const auto& c : cases) {
        Twenty48 b = Twenty48::fromRows(oneRow({2, 2, 0, 0}));
        const ScriptedDice dice = ScriptedDice::always(c.roll);
        EXPECT_EQ(b.addTile(dice.rand()), c.tile) << c.roll;
        EXPECT_EQ(b.nextId, 4);
        EXPECT_EQ(dice.count(), 2);
    }
    Twenty48 full = Twenty48::fromRows(Rows{{{2, 4, 2, 4}, {4, 2, 4, 2}, {2, 4, 2, 4}, {4, 2, 4, 2}}});
    const ScriptedDice dice = ScriptedDice::always(0);
    EXPECT_FALSE(full.addTile(dice.rand()).has_value());
    EXPECT_EQ(full.nextId, 17);
    EXPECT_EQ(dice.count(), 0);
}

TEST(Twenty48, NewGameHasTwoTilesAndWinsAt2048) {
    const Twenty48 b(ScriptedDice::always(0).rand());
    EXPECT_EQ(b.tiles.size(), 2);
    EXPECT_EQ(b.nextId, 3);
    EXPECT_FALSE(b.won());
    EXPECT_TRUE(Twenty48::fromRows(oneRow({2048, 0, 0, 0})).won());
    EXPECT_TRUE(Twenty48::fromRows(oneRow({4096, 0, 0, 0})).won());
}

TEST(SwipeReader, OneMovePerGesture) {
    SwipeReader s;
    EXPECT_EQ(s.feed(10, 0, 1.00, false), std::nullopt);
    EXPECT_EQ(s.feed(10, 0, 1.05, false), std::nullopt);
    EXPECT_EQ(s.feed(10, 0, 1.10, false), Twenty48::Dir::right);
    EXPECT_EQ(s.feed(50, 0, 1.15, false), std::nullopt); // spent
    EXPECT_EQ(s.feed(50, 0, 1.30, false), std::nullopt); // still the same gesture
    // A pause of 0.2 s starts a new gesture.
    EXPECT_EQ(s.feed(-30, 0, 1.50, false), Twenty48::Dir::left);
}

TEST(SwipeReader, CooldownHoldsAFastSecondGesture) {
    SwipeReader s;
    EXPECT_EQ(s.feed(0, 30, 1.0, true), Twenty48::Dir::down);
    EXPECT_EQ(s.feed(0, -30, 1.1, true), std::nullopt); // 0.1 s after the move
    EXPECT_EQ(s.feed(0, -2, 1.15, false), std::nullopt);
    EXPECT_EQ(s.feed(0, -2, 1.23, false), Twenty48::Dir::up); // 0.23 s after it, sums still past 24
}

TEST(SwipeReader, DirectionTable) {
    struct Case {
        double dx, dy;
        std::optional<Twenty48::Dir> dir;
    };
    const Case cases[] = {{24, 24, Twenty48::Dir::down}, {-30, 29, Twenty48::Dir::left}, {0, -24, Twenty48::Dir::up},
                          {23.9, 0, std::nullopt}};
    for (const auto& c : cases) {
        SwipeReader s;
        EXPECT_EQ(s.feed(c.dx, c.dy, 5, true), c.dir) << c.dx << "," << c.dy;
    }
    const auto natural = SwipeReader::finger(3, -4, true);
    const auto classic = SwipeReader::finger(3, -4, false);
    EXPECT_EQ(natural.dx, 3);
    EXPECT_EQ(natural.dy, -4);
    EXPECT_EQ(classic.dx, -3);
    EXPECT_EQ(classic.dy, 4);
}

} // namespace
