#include "ScriptedDice.h"
#include "VetraCore/Play/Flappy.h"

#include <cmath>
#include <gmock/gmock.h>
#include <Qt>

using namespace vetra;
using vetra::test::ScriptedDice;

namespace {

const GameRand half = ScriptedDice::always(0.5).rand();

TEST(Flappy, BobsBeforeTheFirstFlap) {
    Flappy f;
    f.step(1.0, half);
    EXPECT_DOUBLE_EQ(f.idle, 0.1);
    EXPECT_DOUBLE_EQ(f.y, 102 + 4 * std::sin(0.5));
    EXPECT_TRUE(f.pipes.empty());
    EXPECT_EQ(f.score, 0);
    EXPECT_DOUBLE_EQ(f.dist, 0);
}

TEST(Flappy, AFlapRisesThenGravityWins) {
    Flappy f;
    f.flap();
    EXPECT_EQ(f.vy, -205);
    for (int i = 0; i < 6; ++i) f.step(1.0 / 60, half);
    EXPECT_NEAR(f.vy, -143, 1e-9); // 24 sub-steps of 620/240
    EXPECT_NEAR(102 - f.y, 4145.0 / 240, 1e-9);
    ASSERT_EQ(f.pipes.size(), 1u); // the first sub-step after the start adds the first pipe
    EXPECT_EQ(f.pipes[0].gapY, 26 + 72 * 0.5);
}

TEST(Flappy, TheCeilingHoldsButNeverKills) {
    Flappy f;
    for (int i = 0; i < 120; ++i) {
        f.flap();
        f.step(1.0 / 240, half);
    }
    EXPECT_TRUE(f.alive);
    EXPECT_EQ(f.y, 12);
    EXPECT_EQ(f.vy, 0);
}

TEST(Flappy, ABirdThatStopsFlappingHitsTheFloor) {
    Flappy f;
    f.flap();
    double t = 0;
    while (f.alive && t < 5) {
        f.step(1.0 / 60, ScriptedDice::always(0).rand());
        t += 1.0 / 60;
        f.pipes.clear(); // no pipes in the way: only the floor
    }
    EXPECT_FALSE(f.alive);
    EXPECT_GE(f.y, 212);
    const Flappy frozen = f;
    f.flap();
    f.step(0.05, half);
    EXPECT_EQ(f, frozen);
}

TEST(Flappy, SpeedTable) {
    const std::pair<int, double> cases[] = {{0, 84}, {8, 96}, {29, 127.5}, {30, 128}, {100, 128}};
    for (const auto& [score, speed] : cases) EXPECT_EQ(Flappy::speed(score), speed) << score;
}

TEST(Flappy, PipesScoreOnceAndLeaveBeyondTheEdge) {
    Flappy f;
    f.flap();
    f.y = 100;
    f.pipes = {{71.9 - 38 + 0.35, 60, false}}; // the right edge reaches 71.9 in the first sub-step
    f.step(1.0 / 240, half);
    EXPECT_EQ(f.score, 1);
    EXPECT_TRUE(f.pipes[0].passed);
    f.step(1.0 / 240, half);
    EXPECT_EQ(f.score, 1);
    // Removed once its left edge reaches -42.
    Flappy g;
    g.flap();
    g.y = 100;
    g.pipes = {{-41.9, 60, true}, {200, 60, false}};
    g.step(1.0 / 240, half);
    ASSERT_EQ(g.pipes.size(), 1u);
    EXPECT_NEAR(g.pipes[0].x, 200 - 84.0 / 240, 1e-9);
}

TEST(Flappy, PipeContactTable) {
    struct Case {
        const char* name;
        double pipeX, gapY, birdY;
        bool hits;
    };
    const Case cases[] = {
        {"edge 8 beside, at the bird's height", 92, 150, 100, true},
        {"edge 9 beside", 93, 150, 100, false},
        {"in the gap", 70, 50, 100, false},
        {"8 under the upper pipe's end", 70, 92, 100, true},
        {"9 under the upper pipe's end", 70, 91, 100, false},
        {"8 over the lower pipe", 70, 8, 100, true},
        {"left edge 8 behind the bird", 84 - 46, 150, 100, true},
    };
    for (const auto& c : cases) {
        Flappy f;
        f.y = c.birdY;
        f.pipes = {{c.pipeX, c.gapY, false}};
        EXPECT_EQ(f.hits(), c.hits) << c.name;
    }
}

TEST(Flappy, LongFramesCountAsATenthOfASecond) {
    Flappy a;
    Flappy b;
    a.flap();
    b.flap();
    a.step(0.5, half);
    b.step(0.1, half);
    EXPECT_EQ(a, b);
}

TEST(Flappy, GapsStayInBoundsAndCloseToTheLast) {
    const ScriptedDice dice({0, 1 - 1e-12, 0, 1 - 1e-12, 0.5, 0, 0.9, 1 - 1e-12});
    Flappy f;
    f.flap();
    std::vector<double> gaps;
    double lastBackX = -1e9;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        f.step(1.0 / 60, dice.rand());
        if (!f.pipes.empty() && f.pipes.back().x > lastBackX + 1) gaps.push_back(f.pipes.back().gapY);
        if (!f.pipes.empty()) lastBackX = f.pipes.back().x;
        // Only the placing of pipes is under test: the bird is kept flying level.
        f.alive = true;
        f.y = 100;
        f.vy = 0;
    }
    ASSERT_GT(gaps.size(), 8u);
    for (size_t i = 0; i < gaps.size(); ++i) {
        EXPECT_GE(gaps[i], 26);
        EXPECT_LE(gaps[i], 98);
        if (i > 0) {
            EXPECT_LE(std::abs(gaps[i] - gaps[i - 1]), 56 + 1e-9);
        }
    }
    EXPECT_DOUBLE_EQ(gaps[0], 26);
    EXPECT_DOUBLE_EQ(gaps[1], 82); // 98 wanted, held to 56 from the last
}

// The same flaps at the same moments: the game is the same at 30 and at 144 frames a second.
TEST(Flappy, SameGameAt30And144FramesASecond) {
    const auto play = [](int fps) {
        const ScriptedDice dice({0.2, 0.8, 0.4, 0.9, 0.1, 0.6, 0.3});
        Flappy f;
        std::vector<Flappy> everySixth; // the state at every 1/6 s, a moment both rates share
        const int framesPerSixth = fps / 6;
        // Flap at every 1/6 s while the bird sinks below the middle of the next gap.
        for (int frame = 1; frame <= fps * 20 && f.alive; ++frame) {
            f.step(1.0 / fps, dice.rand());
            if (frame % framesPerSixth == 0) {
                everySixth.push_back(f);
                double target = 100;
                for (const auto& p : f.pipes) {
                    if (p.x + Flappy::pipeW < Flappy::birdX - Flappy::birdR) continue;
                    target = p.gapY + 50;
                    break;
                }
                if (f.y > target || !f.started) f.flap();
            }
        }
        return everySixth;
    };
    const auto slow = play(30);
    const auto fast = play(144);
    ASSERT_EQ(slow.size(), fast.size());
    ASSERT_GT(slow.size(), 30u);
    for (size_t i = 0; i < slow.size(); ++i) {
        const Flappy& a = slow[i];
        const Flappy& b = fast[i];
        ASSERT_NEAR(a.y, b.y, 1e-9) << "at " << i / 6.0 << " s";
        ASSERT_NEAR(a.vy, b.vy, 1e-9) << "at " << i / 6.0 << " s";
        ASSERT_NEAR(a.dist, b.dist, 1e-9) << "at " << i / 6.0 << " s";
        ASSERT_EQ(a.score, b.score) << "at " << i / 6.0 << " s";
        ASSERT_EQ(a.alive, b.alive) << "at " << i / 6.0 << " s";
        ASSERT_EQ(a.pipes.size(), b.pipes.size()) << "at " << i / 6.0 << " s";
        for (size_t p = 0; p < a.pipes.size(); ++p) {
            ASSERT_NEAR(a.pipes[p].x, b.pipes[p].x, 1e-9);
            ASSERT_EQ(a.pipes[p].gapY, b.pipes[p].gapY);
        }
    }
    EXPECT_GT(slow.back().score, 2); // the game got somewhere
}

TEST(GameMoves, KeyTable) {
    struct Case {
        int key;
        const char* chars;
        std::optional<GameMove> move;
    };
    const Case cases[] = {
        {Qt::Key_Return, "\r", GameMove::primary}, {Qt::Key_Space, "x", GameMove::primary},
        {Qt::Key_Enter, "", GameMove::primary},    {Qt::Key_Left, "", GameMove::left},
        {Qt::Key_Right, "", GameMove::right},      {Qt::Key_Down, "", GameMove::down},
        {Qt::Key_Up, "w", GameMove::up},           {Qt::Key_A, "A", GameMove::left},
        {Qt::Key_W, "w", GameMove::up},            {Qt::Key_S, "s", GameMove::down},
        {Qt::Key_D, "D", GameMove::right},         {Qt::Key_P, "p", GameMove::pause},
        {Qt::Key_X, "x", std::nullopt},            {0, "wa", std::nullopt},
        {Qt::Key_Escape, "\x1b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(GameMoves::of(c.key, QString::fromLatin1(c.chars)), c.move) << c.key;
}

} // namespace
