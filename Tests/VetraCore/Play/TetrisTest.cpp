#include "ScriptedDice.h"
#include "VetraCore/Play/Tetris.h"

#include <gmock/gmock.h>

using namespace vetra;
using vetra::test::ScriptedDice;
using Kind = Tetris::Kind;

namespace {

const GameRand high = ScriptedDice::always(0.9999999).rand(); // bags in table order
const GameRand low = ScriptedDice::always(0).rand();          // bags O T S Z J L I

// Fills row y of the well except the listed columns.
void fillRow(Tetris& t, int y, std::initializer_list<int> holes = {}) {
    for (int x = 0; x < t.width; ++x)
        if (std::find(holes.begin(), holes.end(), x) == holes.end()) t.put(x, y, Kind::O);
}

// The kinds of the next n pieces as they spawn (hard drops on an empty-enough well).
std::vector<Kind> spawned(Tetris& t, int n, const GameRand& rand) {
    std::vector<Kind> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(t.piece->kind);
        // Clear the well each time, so the game never ends.
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) t.put(x, y, std::nullopt);
        t.hardDrop(rand);
    }
    return out;
}

TEST(Tetris, BagOrderTable) {
    struct Case {
        const char* name;
        GameRand rand;
        std::vector<Kind> order;
    };
    const Case cases[] = {
        {"just below one", high, {Kind::I, Kind::O, Kind::T, Kind::S, Kind::Z, Kind::J, Kind::L}},
        {"zero", low, {Kind::O, Kind::T, Kind::S, Kind::Z, Kind::J, Kind::L, Kind::I}},
    };
    for (const auto& c : cases) {
        Tetris t(c.rand);
        EXPECT_EQ(t.piece->kind, c.order[0]) << c.name;
        EXPECT_EQ(t.next, c.order[1]) << c.name;
        auto twoBags = c.order;
        twoBags.insert(twoBags.end(), c.order.begin(), c.order.end());
        EXPECT_EQ(spawned(t, 14, c.rand), twoBags) << c.name;
    }
}

TEST(Tetris, EveryBagHoldsEachKindOnce) {
    const ScriptedDice dice({0.3, 0.7, 0.1, 0.9, 0.5, 0.2, 0.65, 0.05, 0.4, 0.8, 0.35, 0.15});
    Tetris t(dice.rand());
    auto kinds = spawned(t, 14, dice.rand());
    for (int bag = 0; bag < 2; ++bag) {
        std::vector<Kind> one(kinds.begin() + bag * 7, kinds.begin() + bag * 7 + 7);
        std::sort(one.begin(), one.end());
        EXPECT_EQ(one, std::vector<Kind>(Tetris::allKinds.begin(), Tetris::allKinds.end()));
    }
    EXPECT_EQ(dice.count(), 12 + 6); // six draws per bag: three bags begun
}

TEST(Tetris, SpawnPlacesPiecesAtTheTop) {
    Tetris t(high);
    EXPECT_EQ(*t.piece, (Tetris::Piece{Kind::I, 0, 3, -1}));
    const auto cells = Tetris::cells(*t.piece);
    EXPECT_EQ(cells[0], (Tetris::Point{3, 0}));
    EXPECT_EQ(cells[3], (Tetris::Point{6, 0}));
    t.hardDrop(high);
    EXPECT_EQ(*t.piece, (Tetris::Piece{Kind::O, 0, 3, 0}));
}

TEST(Tetris, RotationKicksTable) {
    struct Case {
        const char* name;
        Tetris::Piece from;
        std::vector<Tetris::Point> blocks;
        bool turns;
        Tetris::Piece to;
    };
    const Case cases[] = {
        {"free turn", {Kind::T, 0, 4, 5}, {}, true, {Kind::T, 1, 4, 5}},
        {"kicked off the left wall", {Kind::T, 1, -1, 5}, {}, true, {Kind::T, 2, 0, 5}},
        {"kicked up from the floor", {Kind::I, 0, 3, 17}, {}, true, {Kind::I, 1, 3, 16}},
        {"O turns in place", {Kind::O, 0, 4, 5}, {}, true, {Kind::O, 1, 4, 5}},
        // Everything around the T's box is filled: every offset collides.
        {"wedged", {Kind::T, 0, 4, 5}, {{3, 5}, {4, 5}, {6, 5}, {7, 5}, {3, 6}, {7, 6}, {4, 7}, {5, 7}, {6, 7}, {2, 6},
          {8, 6}, {4, 4}, {5, 4}, {6, 4}, {3, 4}, {7, 4}, {2, 5}, {8, 5}, {1, 5}, {1, 6}, {9, 6}, {2, 7}, {3, 7}, {7, 7}, {8, 7}},
         false, {Kind::T, 0, 4, 5}},
    };
    for (const auto& c : cases) {
        Tetris t(high);
        for (const auto& b : c.blocks) t.put(b.x, b.y, Kind::Z);
        t.piece = c.from;
        ASSERT_FALSE(t.collides(c.from)) << c.name;
        EXPECT_EQ(t.rotate(), c.turns) << c.name;
        EXPECT_EQ(*t.piece, c.to) << c.name;
    }
}

TEST(Tetris, CellsAboveTheTopNeverCollideButLockingThemEndsTheGame) {
    Tetris t(high);
    t.piece = Tetris::Piece{Kind::I, 1, 3, -2}; // column 5, rows -2..1
    EXPECT_FALSE(t.collides(*t.piece));
    EXPECT_TRUE(t.shift(-1, 0));
    EXPECT_TRUE(t.rotate());
    t.piece = Tetris::Piece{Kind::I, 1, 3, -2};
    const Tetris before = t;
    EXPECT_TRUE(t.lock(high).empty());
    EXPECT_FALSE(t.alive);
    EXPECT_FALSE(t.piece.has_value());
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) EXPECT_FALSE(t.at(x, y).has_value());
    EXPECT_EQ(t.next, before.next); // nothing spawned
    EXPECT_FALSE(t.shift(1, 0));
    EXPECT_FALSE(t.rotate());
    EXPECT_TRUE(t.hardDrop(high).empty());
}

TEST(Tetris, BlockOutKeepsTheCollidingPiece) {
    Tetris t(high);
    fillRow(t, 0, {0});
    fillRow(t, 1, {0});
    t.piece = Tetris::Piece{Kind::O, 0, 0, 17};
    t.lock(high);
    EXPECT_FALSE(t.alive);
    ASSERT_TRUE(t.piece.has_value());
    EXPECT_TRUE(t.collides(*t.piece));
}

TEST(Tetris, LineClearScoringTable) {
    struct Case {
        const char* name;
        int linesBefore;
        int rows; // full rows made by an I standing in column 0
        int points;
        int levelAfter;
    };
    const Case cases[] = {
        {"four at the start", 0, 4, 800, 1},
        {"one at 19 lines", 19, 1, 200, 3},
        {"four at 8 lines", 8, 4, 800, 2},
        {"two", 0, 2, 300, 1},
    };
    for (const auto& c : cases) {
        Tetris t(high);
        t.lines = c.linesBefore;
        for (int i = 0; i < c.rows; ++i) fillRow(t, 19 - i, {0});
        // A filler above the cleared rows that sinks with them.
        t.put(5, 19 - c.rows, Kind::S);
        t.piece = Tetris::Piece{Kind::I, 1, -2, 16}; // column 0, rows 16..19
        const auto cleared = t.lock(high);
        std::vector<int> expected;
        for (int i = c.rows; i >= 1; --i) expected.push_back(20 - i);
        EXPECT_EQ(cleared, expected) << c.name;
        EXPECT_EQ(t.score, c.points) << c.name;
        EXPECT_EQ(t.lines, c.linesBefore + c.rows) << c.name;
        EXPECT_EQ(Tetris::level(t.lines), c.levelAfter) << c.name;
        EXPECT_EQ(t.at(5, 19), Kind::S) << c.name;
        EXPECT_EQ(t.at(0, 19), c.rows == 4 ? std::nullopt : std::optional<Kind>(Kind::I)) << c.name;
    }
}

TEST(Tetris, HardDropScoresTwoARowAndLocks) {
    Tetris t(high);
    const int drop = t.landingY() - t.piece->y;
    EXPECT_EQ(drop, 19);
    t.hardDrop(high);
    EXPECT_EQ(t.score, 38);
    EXPECT_EQ(t.at(3, 19), Kind::I);
    // A drop of no rows still locks, for no points.
    t.piece = Tetris::Piece{Kind::O, 0, 3, 17};
    ASSERT_EQ(t.landingY(), 17);
    t.hardDrop(high);
    EXPECT_EQ(t.score, 38);
    EXPECT_EQ(t.at(4, 18), Kind::O);
}

TEST(Tetris, GravityTable) {
    const std::pair<int, double> cases[] = {{1, 800}, {2, 656}, {3, 538}, {4, 441}, {5, 362},
                                            {6, 297}, {14, 61}, {15, 60}, {20, 60}};
    for (const auto& [level, ms] : cases) EXPECT_EQ(Tetris::gravityMs(level), ms) << level;
    EXPECT_EQ(Tetris::level(0), 1);
    EXPECT_EQ(Tetris::level(9), 1);
    EXPECT_EQ(Tetris::level(10), 2);
}

} // namespace
