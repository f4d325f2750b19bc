#include "ScriptedDice.h"
#include "VetraCore/Play/Snake.h"

#include <gmock/gmock.h>

using namespace vetra;
using vetra::test::ScriptedDice;
using Cell = Snake::Cell;
using Dir = Snake::Dir;

namespace {

const GameRand zero = ScriptedDice::always(0).rand();

// A snake with a given body and heading and the food where the test wants it.
Snake snakeOf(int w, int h, std::vector<Cell> body, Dir dir, std::optional<Cell> food) {
    Snake s(w, h, zero);
    s.body = std::move(body);
    s.prev = s.body;
    s.dir = dir;
    s.food = food;
    return s;
}

TEST(Snake, StartsThreeLongLyingRightWithFoodOnTheFirstFreeCell) {
    const Snake s(14, 10, zero);
    EXPECT_EQ(s.body, (std::vector<Cell>{{4, 5}, {3, 5}, {2, 5}}));
    EXPECT_EQ(s.prev, s.body);
    EXPECT_EQ(s.dir, Dir::right);
    EXPECT_EQ(s.queued(), 0);
    EXPECT_EQ(s.food, (Cell{0, 0}));
    EXPECT_EQ(s.score, 0);
    EXPECT_TRUE(s.alive);
    EXPECT_FALSE(s.over());
}

TEST(Snake, SteeringTable) {
    Snake s(14, 10, zero);
    struct Step {
        Dir turn;
        bool queued;
    };
    // Same heading, its opposite, a turn, the opposite of the queued turn, a second turn,
    // and a third that finds the queue full.
    const Step steps[] = {{Dir::right, false}, {Dir::left, false}, {Dir::up, true},
                          {Dir::down, false},  {Dir::left, true},  {Dir::down, false}};
    for (const auto& step : steps) EXPECT_EQ(s.steer(step.turn), step.queued) << int(step.turn);
    EXPECT_EQ(s.queued(), 2);
    // Two quick turns are applied on two steps, one each.
    s.step(zero);
    EXPECT_EQ(s.dir, Dir::up);
    EXPECT_EQ(s.body.front(), (Cell{4, 4}));
    s.step(zero);
    EXPECT_EQ(s.dir, Dir::left);
    EXPECT_EQ(s.body.front(), (Cell{3, 4}));
    EXPECT_EQ(s.queued(), 0);
}

TEST(Snake, StepOutcomesTable) {
    struct Case {
        const char* name;
        std::vector<Cell> body;
        Dir dir;
        std::optional<Cell> food;
        Snake::Step expected;
        std::vector<Cell> bodyAfter;
    };
    const std::vector<Cell> square{{1, 1}, {2, 1}, {2, 2}, {1, 2}}; // head at (1,1), tail at (1,2)
    const Case cases[] = {
        {"plain move", {{2, 2}, {1, 2}, {0, 2}}, Dir::right, Cell{0, 0}, Snake::Step::move, {{3, 2}, {2, 2}, {1, 2}}},
        {"eats and grows", {{2, 2}, {1, 2}, {0, 2}}, Dir::right, Cell{3, 2}, Snake::Step::eat,
         {{3, 2}, {2, 2}, {1, 2}, {0, 2}}},
        {"follows its tail", square, Dir::down, Cell{3, 3}, Snake::Step::move, {{1, 2}, {1, 1}, {2, 1}, {2, 2}}},
        {"food on the leaving tail is fatal", square, Dir::down, Cell{1, 2}, Snake::Step::dead, square},
        {"leaves the board", {{3, 0}, {2, 0}, {1, 0}}, Dir::up, Cell{0, 3}, Snake::Step::dead, {{3, 0}, {2, 0}, {1, 0}}},
        {"bites itself", {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}, Dir::down, Cell{3, 3}, Snake::Step::dead,
         {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}},
    };
    for (const auto& c : cases) {
        Snake s = snakeOf(4, 4, c.body, c.dir, c.food);
        const auto before = s.body;
        EXPECT_EQ(s.step(zero), c.expected) << c.name;
        EXPECT_EQ(s.body, c.bodyAfter) << c.name;
        EXPECT_EQ(s.prev, before) << c.name;
        EXPECT_EQ(s.alive, c.expected != Snake::Step::dead) << c.name;
    }
}

TEST(Snake, EatingScoresAndDeathIsFinal) {
    Snake s = snakeOf(6, 3, {{2, 1}, {1, 1}, {0, 1}}, Dir::right, Cell{3, 1});
    EXPECT_EQ(s.step(zero), Snake::Step::eat);
    EXPECT_EQ(s.score, 10);
    EXPECT_EQ(s.eaten, 1);
    EXPECT_EQ(s.food, (Cell{0, 0})); // the first free cell
    s.steer(Dir::up);
    s.step(zero);
    EXPECT_EQ(s.step(zero), Snake::Step::dead); // off the top
    const auto body = s.body;
    const auto prev = s.prev;
    EXPECT_EQ(s.step(zero), Snake::Step::dead);
    EXPECT_EQ(s.body, body);
    EXPECT_EQ(s.prev, prev);
}

TEST(Snake, EatingTheLastFreeCellFillsTheBoardAndEnds) {
    // A 2 by 2 board: three cells taken, the food on the fourth.
    Snake s = snakeOf(2, 2, {{1, 1}, {0, 1}, {0, 0}}, Dir::up, Cell{1, 0});
    const ScriptedDice dice = ScriptedDice::always(0.5);
    EXPECT_EQ(s.step(dice.rand()), Snake::Step::eat);
    EXPECT_EQ(s.body.size(), 4u);
    EXPECT_FALSE(s.food.has_value());
    EXPECT_FALSE(s.alive);
    EXPECT_EQ(dice.count(), 0); // no free cell: no draw
}

TEST(Snake, FoodPlacementTable) {
    const std::vector<Cell> body{{0, 0}, {1, 0}};
    struct Case {
        double roll;
        Cell expected;
    };
    const Case cases[] = {{0, {2, 0}}, {0.999999, {2, 2}}, {0.5, {2, 1}}, {1.0, {2, 2}}};
    for (const auto& c : cases) {
        const ScriptedDice dice = ScriptedDice::always(c.roll);
        EXPECT_EQ(Snake::placeFood(body, 3, 3, dice.rand()), c.expected) << c.roll;
        EXPECT_EQ(dice.count(), 1);
    }
}

TEST(Snake, PaceTable) {
    const std::pair<int, double> cases[] = {{0, 140}, {10, 110}, {23, 71}, {24, 70}, {100, 70}};
    for (const auto& [eaten, ms] : cases) EXPECT_EQ(Snake::stepMs(eaten), ms) << eaten;
}

} // namespace
