#include "PlayRig.h"
#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "VetraNative/Play/Views/PlayFrameClock.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::PlayRig;
using Phase = PlayTile::Phase;
using Game = PlayGame;

namespace {

JSONValue parsed(const char* text) { return *JSONValue::parse(QByteArray(text)); }

TEST(PlayTile, SpecAndDefaults) {
    PlayRig rig;
    const TileSpec& s = rig.tile->spec();
    EXPECT_EQ(s.id, QStringLiteral("play"));
    EXPECT_EQ(s.width, 372);
    EXPECT_EQ(s.tone, QStringLiteral("tone-blossom"));
    EXPECT_EQ(s.order, 40);
    EXPECT_EQ(rig.tile->game(), Game::snake);
    EXPECT_EQ(rig.tile->phase(), Phase::ready);
    EXPECT_EQ(rig.tile->snake().width, 14);
    EXPECT_EQ(rig.tile->snake().height, 10);
    EXPECT_EQ(rig.tile->tetris().width, 10);
    EXPECT_EQ(rig.tile->tetris().height, 20);
    EXPECT_EQ(rig.tile->fresh48().size(), 2);
}

TEST(PlayTile, StoredGameTable) {
    const std::pair<const char*, Game> cases[] = {
        {R"({"playGame": "2048"})", Game::twenty48},
        {R"({"playGame": "flappy"})", Game::flappy},
        {R"({"playGame": "chess"})", Game::snake},
        {R"({"playGame": 3})", Game::snake},
        {R"({})", Game::snake},
    };
    for (const auto& [stored, game] : cases) {
        PlayRig rig(parsed(stored).members());
        EXPECT_EQ(rig.tile->game(), game) << stored;
    }
}

TEST(PlayTile, PickingAGameIsKept) {
    PlayRig rig;
    rig.tile->mount(Game::tetris);
    EXPECT_EQ(rig.tile->game(), Game::tetris);
    EXPECT_EQ(rig.store[QStringLiteral("playGame")], JSONValue("tetris"));
    rig.make();
    EXPECT_EQ(rig.tile->game(), Game::tetris);
}

TEST(PlayTile, BestsMergeTheOlderSnakeBestAndAreWrittenWhole) {
    PlayRig rig(parsed(R"({"playBest": {"snake": 80, "tetris": 0}, "play.snake.best": 120})").members());
    EXPECT_EQ(rig.tile->bestOf(Game::snake), 120);
    EXPECT_FALSE(rig.tile->best().contains(Game::tetris));
    rig.tile->mount(Game::tetris);
    rig.open();
    rig.press(GameMove::primary); // starts
    ASSERT_EQ(rig.tile->phase(), Phase::playing);
    // Hard drops until the well fills.
    for (int i = 0; i < 60 && rig.tile->phase() == Phase::playing; ++i) rig.press(GameMove::primary);
    ASSERT_EQ(rig.tile->phase(), Phase::over);
    EXPECT_TRUE(rig.tile->newBest());
    const auto stored = rig.store[QStringLiteral("playBest")];
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)[QStringLiteral("snake")], JSONValue(120));
    EXPECT_EQ((*stored)[QStringLiteral("tetris")], JSONValue(rig.tile->score()));
    EXPECT_EQ(rig.store[QStringLiteral("play.snake.best")], JSONValue(120)); // left as it was
    EXPECT_EQ(rig.flashes.back().first, Mood::celebrate);
}

TEST(PlayTile, NothingStartsWhileThePanelIsClosedOrOnAnotherScreen) {
    PlayRig rig;
    rig.tile->go();
    EXPECT_EQ(rig.tile->phase(), Phase::ready);
    rig.open();
    rig.ctx.setScreen({PanelScreen::agents, std::nullopt});
    rig.tile->go();
    EXPECT_EQ(rig.tile->phase(), Phase::ready);
    rig.ctx.setScreen({PanelScreen::workspace, std::nullopt});
    rig.tile->go();
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_EQ(rig.keyboard, std::vector<bool>{true});
}

// The Play button of a card whose tab is not selected: the game selects its tab, else its
// first frame would pause it at once.
TEST(PlayTile, StartingAGameSelectsItsTab) {
    PlayRig rig;
    rig.open(QStringLiteral("today"));
    test::RecordingTabs tabs(rig.ctx);
    tabs.then = [&](const test::RecordingTabs::Pick& pick) {
        EXPECT_TRUE(pick.stay);
        EXPECT_FALSE(pick.revealTile);
        EXPECT_TRUE(pick.revealChip);
        rig.ctx.setActiveTab(pick.id);
    };
    rig.tile->go();
    EXPECT_EQ(tabs.ids(), QStringList{QStringLiteral("play")});
    EXPECT_EQ(rig.tile->tick(rig.now += 16), 0);
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_EQ(rig.keyboard, std::vector<bool>{true});
}

TEST(PlayTile, SpaceOr2048ArrowStartsAndTheArrowSlides) {
    {
        PlayRig rig(parsed(R"({"playGame": "2048"})").members());
        rig.open();
        rig.press(GameMove::primary);
        EXPECT_EQ(rig.tile->phase(), Phase::playing);
        EXPECT_FALSE(rig.tile->touched());
        EXPECT_FALSE(rig.tile->prev48().has_value());
        EXPECT_EQ(rig.tile->clock().state(), PlayFrameClock::State::stopped); // 2048 takes no frames
    }
    PlayRig rig(parsed(R"({"playGame": "2048"})").members());
    rig.open();
    const Twenty48 before = rig.tile->board48();
    // Some direction moves the two first tiles; press each until one does.
    for (GameMove m : {GameMove::left, GameMove::right, GameMove::up, GameMove::down}) {
        rig.press(m);
        if (rig.tile->prev48()) break;
    }
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_TRUE(rig.tile->touched());
    ASSERT_TRUE(rig.tile->prev48().has_value());
    EXPECT_EQ(*rig.tile->prev48(), before);
    EXPECT_EQ(rig.tile->board48().tiles.size(), 3);
}

TEST(PlayTile, SpacePausesSnakeAndResumesItUnsent) {
    PlayRig rig;
    rig.tile->clock().hasScreen = [] { return true; };
    rig.open();
    rig.press(GameMove::primary);
    ASSERT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_EQ(rig.tile->clock().state(), PlayFrameClock::State::running);
    rig.press(GameMove::primary);
    EXPECT_EQ(rig.tile->phase(), Phase::paused);
    EXPECT_EQ(rig.tile->clock().state(), PlayFrameClock::State::stopped);
    EXPECT_TRUE(rig.tile->touched()); // the pausing key counts as input
    rig.press(GameMove::primary);
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    rig.press(GameMove::pause);
    EXPECT_EQ(rig.tile->phase(), Phase::paused);
    rig.press(GameMove::up); // a fresh move resumes and is sent
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_EQ(rig.tile->snake().queued(), 1);
}

TEST(PlayTile, SnakeStepsAtItsPaceAndAStallCountsAsAQuarterSecond) {
    PlayRig rig;
    rig.open();
    rig.press(GameMove::primary);
    const auto head = rig.tile->snake().body.front();
    rig.now += 139;
    rig.tile->tick(rig.now);
    EXPECT_EQ(rig.tile->snake().body.front(), head);
    EXPECT_NEAR(rig.tile->snakeT(), 139.0 / 140, 1e-9);
    rig.now += 1;
    rig.tile->tick(rig.now);
    EXPECT_EQ(rig.tile->snake().body.front().x, head.x + 1);
    // Ten seconds without a frame: at most 250 ms of steps (one step, 110 ms left over).
    rig.now += 10'000;
    rig.tile->tick(rig.now);
    EXPECT_EQ(rig.tile->snake().body.front().x, head.x + 2);
    EXPECT_NEAR(rig.tile->snakeT(), 110.0 / 140, 1e-9);
}

TEST(PlayTile, HeldKeysRepeatOnlyTetrisMovesAndSoftDrops) {
    PlayRig rig(parsed(R"({"playGame": "tetris"})").members());
    rig.open();
    rig.press(GameMove::primary); // starts without dropping
    ASSERT_EQ(rig.tile->phase(), Phase::playing);
    const Tetris::Piece start = *rig.tile->tetris().piece;
    rig.press(GameMove::left, true);
    rig.press(GameMove::left, true);
    EXPECT_EQ(rig.tile->tetris().piece->x, start.x - 2);
    rig.press(GameMove::down, true);
    EXPECT_EQ(rig.tile->tetris().piece->y, start.y + 1);
    EXPECT_EQ(rig.tile->score(), 1);
    rig.press(GameMove::up, true);
    EXPECT_EQ(rig.tile->tetris().piece->rot, start.rot);
    const Tetris::Piece held = *rig.tile->tetris().piece;
    rig.press(GameMove::primary, true);
    EXPECT_EQ(*rig.tile->tetris().piece, held); // no repeated hard drop
    rig.press(GameMove::up);
    EXPECT_EQ(rig.tile->tetris().piece->rot, (start.rot + 1) % 4);
}

TEST(PlayTile, TetrisLockDelayAndItsRestarts) {
    PlayRig rig(parsed(R"({"playGame": "tetris"})").members());
    rig.open();
    rig.press(GameMove::primary);
    // Soft-drop to the floor: the last down that cannot move locks at once.
    while (rig.tile->tetris().landingY() > rig.tile->tetris().piece->y) rig.press(GameMove::down);
    const int locked = rig.tile->tetris().piece->y;
    const auto kind = rig.tile->tetris().piece->kind;
    rig.press(GameMove::down);
    EXPECT_NE(rig.tile->tetris().piece->kind == kind && rig.tile->tetris().piece->y == locked, true);
    // The next piece: let gravity land it, then slide it: each slide restarts the 450 ms,
    // 15 times at most.
    PlayRig again(parsed(R"({"playGame": "tetris"})").members());
    again.open();
    again.press(GameMove::primary);
    auto& t = *again.tile;
    while (t.tetris().landingY() > t.tetris().piece->y) again.press(GameMove::down);
    const Tetris::Piece resting = *t.tetris().piece;
    // Gravity finds it resting: the lock timer starts.
    double next = t.tick(again.now += 800);
    EXPECT_LE(next, 450);
    int slides = 0;
    for (int i = 0; i < 20; ++i) {
        again.now += 400;
        t.tick(again.now);
        if (!(*t.tetris().piece == resting) && t.tetris().piece->y != resting.y) break; // locked, a new piece
        const GameMove side = i % 2 == 0 ? GameMove::left : GameMove::right;
        t.key(side, false);
        ++slides;
    }
    // Fifteen restarts of 400 ms each kept it alive; the sixteenth slide did not restart the timer.
    EXPECT_EQ(slides, 16);
}

TEST(PlayTile, LeavingTheScreenPausesAtTheNextFrameAndClosingAtOnce) {
    PlayRig rig;
    rig.open();
    rig.press(GameMove::primary);
    rig.ctx.setScreen({PanelScreen::agents, std::nullopt});
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_EQ(rig.keyboard, (std::vector<bool>{true, false})); // the keyboard goes back at once
    EXPECT_TRUE(std::isinf(rig.tile->tick(rig.now += 16)));
    EXPECT_EQ(rig.tile->phase(), Phase::paused);
    rig.ctx.setScreen({PanelScreen::workspace, std::nullopt});
    rig.press(GameMove::primary);
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    rig.close();
    EXPECT_EQ(rig.tile->phase(), Phase::paused);
    EXPECT_EQ(rig.tile->clock().state(), PlayFrameClock::State::stopped);
    EXPECT_FALSE(rig.tile->input().installed());
    EXPECT_EQ(rig.keyboard.back(), false);
}

TEST(PlayTile, AnotherTabOrAnUnseenPanelPausesAtTheNextFrame) {
    PlayRig rig;
    rig.open();
    rig.press(GameMove::primary);
    rig.ctx.setActiveTab(QStringLiteral("today"));
    EXPECT_TRUE(std::isinf(rig.tile->tick(rig.now += 16)));
    EXPECT_EQ(rig.tile->phase(), Phase::paused);
    rig.ctx.setActiveTab(QStringLiteral("play"));
    rig.press(GameMove::primary);
    rig.seen = false;
    EXPECT_TRUE(std::isinf(rig.tile->tick(rig.now += 16)));
    EXPECT_EQ(rig.tile->phase(), Phase::paused);
    rig.press(GameMove::primary);
    EXPECT_EQ(rig.tile->phase(), Phase::paused); // cannot resume unseen
}

// Snake runs into the right wall.
void crashSnake(PlayRig& rig) {
    for (int i = 0; i < 200 && rig.tile->phase() == Phase::playing; ++i) rig.tile->tick(rig.now += 20);
}

TEST(PlayTile, AGameOverKeystrokeWaitsBeforeTheNextGame) {
    PlayRig rig;
    rig.open();
    rig.press(GameMove::primary);
    crashSnake(rig);
    ASSERT_EQ(rig.tile->phase(), Phase::over);
    EXPECT_EQ(rig.tile->overs(), 1);
    EXPECT_EQ(rig.tile->clock().state(), PlayFrameClock::State::stopped);
    rig.now += 300;
    rig.press(GameMove::primary);
    EXPECT_EQ(rig.tile->phase(), Phase::over);
    rig.press(GameMove::left); // only primary starts a new game from over
    EXPECT_EQ(rig.tile->phase(), Phase::over);
    rig.now += 200;
    rig.press(GameMove::primary);
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_EQ(rig.tile->score(), 0);
    EXPECT_EQ(rig.tile->snake().body.size(), 3u);
}

TEST(PlayTile, TheSameScoreAsTheBestIsNoNewBest) {
    PlayRig rig(parsed(R"({"playBest": {"snake": 0}})").members());
    rig.open();
    rig.press(GameMove::primary);
    crashSnake(rig);
    ASSERT_EQ(rig.tile->phase(), Phase::over);
    EXPECT_EQ(rig.tile->score(), 0);
    EXPECT_FALSE(rig.tile->newBest());
    EXPECT_EQ(rig.flashes.back(), (std::pair<Mood, double>{Mood::thinking, 1200}));
    EXPECT_FALSE(rig.store[QStringLiteral("playBest")]->members().contains(QStringLiteral("2048")));
}

TEST(PlayTile, TheFinishedGameShowsAfterTheShakeUnlessMotionIsReduced) {
    PlayRig rig;
    rig.reduceMotion = false;
    rig.open();
    rig.press(GameMove::primary);
    crashSnake(rig);
    EXPECT_EQ(rig.tile->overs(), 1);
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_TRUE(vetra::test::waitFor([&] { return rig.tile->phase() == Phase::over; }, 2000));
}

TEST(PlayTile, UndoAfterA2048LossResumesOnce) {
    PlayRig rig(parsed(R"({"playGame": "2048"})").members());
    rig.open();
    rig.press(GameMove::primary);
    // Play until no move is left, cycling the four directions.
    const GameMove cycle[] = {GameMove::left, GameMove::down, GameMove::right, GameMove::up};
    for (int i = 0; i < 5000 && rig.tile->phase() == Phase::playing; ++i) rig.press(cycle[i % 4]);
    ASSERT_EQ(rig.tile->phase(), Phase::over);
    ASSERT_TRUE(rig.tile->prev48().has_value());
    const Twenty48 previous = *rig.tile->prev48();
    rig.tile->undo48();
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_EQ(rig.tile->board48(), previous);
    EXPECT_EQ(rig.tile->score(), previous.score);
    EXPECT_FALSE(rig.tile->prev48().has_value());
    EXPECT_EQ(rig.tile->overs(), 1); // not undone
    rig.tile->undo48();
    EXPECT_EQ(rig.tile->board48(), previous);
}

// An undo in the moment between the losing slide and the result keeps the game going.
TEST(PlayTile, AnUndoRightAfterTheLosingSlideKeepsPlaying) {
    PlayRig rig(parsed(R"({"playGame": "2048"})").members());
    rig.reduceMotion = false;
    rig.open();
    rig.press(GameMove::primary);
    const GameMove cycle[] = {GameMove::left, GameMove::down, GameMove::right, GameMove::up};
    for (int i = 0; i < 5000 && rig.tile->overs() == 0; ++i) rig.press(cycle[i % 4]);
    ASSERT_EQ(rig.tile->overs(), 1);
    ASSERT_EQ(rig.tile->phase(), Phase::playing); // the result is on its way
    rig.press(GameMove::left); // no moves in that moment
    rig.tile->undo48();
    vetra::test::waitFor([] { return false; }, 500);
    EXPECT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_TRUE(rig.tile->board48().canMove());
}

TEST(PlayTile, SnakeFlashesHappyEveryFifthFood) {
    PlayRig rig;
    rig.open();
    rig.press(GameMove::primary);
    // Feed it by hand: place the food ahead of the head each step.
    auto& snake = const_cast<Snake&>(rig.tile->snake());
    for (int i = 0; i < 5; ++i) {
        snake.food = Snake::Cell{snake.body.front().x + 1, snake.body.front().y};
        rig.tile->tick(rig.now += Snake::stepMs(snake.eaten));
        if (snake.body.front().x >= 12) {
            rig.press(i % 2 ? GameMove::down : GameMove::up);
        }
    }
    EXPECT_EQ(rig.tile->score(), 50);
    ASSERT_FALSE(rig.flashes.empty());
    EXPECT_EQ(rig.flashes.back(), (std::pair<Mood, double>{Mood::happy, 700}));
}

TEST(PlayTile, FlappyFlapsOnPressesAndEndsOnTheFloor) {
    PlayRig rig(parsed(R"({"playGame": "flappy"})").members());
    rig.open();
    rig.tile->pressBoard(); // starts: the bird bobs
    ASSERT_EQ(rig.tile->phase(), Phase::playing);
    EXPECT_FALSE(rig.tile->flappy().started);
    rig.tile->pressBoard(); // flaps
    EXPECT_TRUE(rig.tile->flappy().started);
    EXPECT_EQ(rig.tile->flappy().vy, -205);
    EXPECT_EQ(rig.tile->tick(rig.now += 16), 0);
    rig.run(5000);
    EXPECT_EQ(rig.tile->phase(), Phase::over);
    EXPECT_FALSE(rig.tile->flappy().alive);
}

TEST(PlayTile, TetrisSleepsUntilSomethingIsDue) {
    PlayRig rig(parsed(R"({"playGame": "tetris"})").members());
    rig.open();
    rig.press(GameMove::primary);
    const double first = rig.tile->tick(rig.now += 1);
    EXPECT_NEAR(first, 799, 1e-9); // the next gravity step
    rig.press(GameMove::primary); // a hard drop: the next piece
    EXPECT_GE(rig.tile->tick(rig.now += 1), 1);
}

// ---- frame clock

TEST(PlayFrameClock, RunsSleepsAndStops) {
    double answer = 0;
    int calls = 0;
    PlayFrameClock clock([&](double) {
        ++calls;
        return answer;
    });
    clock.hasScreen = [] { return true; };
    clock.wake();
    EXPECT_EQ(clock.state(), PlayFrameClock::State::running);
    clock.step(1.0);
    EXPECT_EQ(clock.state(), PlayFrameClock::State::running);
    answer = 300;
    clock.step(1.016);
    EXPECT_EQ(clock.state(), PlayFrameClock::State::sleeping);
    EXPECT_GT(clock.sleepLeft(), 250);
    // Waking while asleep resumes at once.
    clock.wake();
    EXPECT_EQ(clock.state(), PlayFrameClock::State::running);
    answer = std::numeric_limits<double>::infinity();
    clock.step(1.032);
    EXPECT_EQ(clock.state(), PlayFrameClock::State::stopped);
    clock.wake();
    EXPECT_EQ(clock.state(), PlayFrameClock::State::running);
    clock.stop();
    EXPECT_EQ(clock.state(), PlayFrameClock::State::stopped);
    EXPECT_EQ(calls, 3);
}

TEST(PlayFrameClock, ASleepEndsInAFrame) {
    int calls = 0;
    PlayFrameClock clock([&](double) { return ++calls == 1 ? 30.0 : std::numeric_limits<double>::infinity(); });
    clock.hasScreen = [] { return true; };
    clock.wake();
    EXPECT_TRUE(vetra::test::waitFor([&] { return calls >= 2; }, 3000));
    EXPECT_EQ(clock.state(), PlayFrameClock::State::stopped);
}

TEST(PlayFrameClock, NoScreenNoFrames) {
    PlayFrameClock clock([](double) { return 0.0; });
    clock.hasScreen = [] { return false; };
    clock.wake();
    EXPECT_EQ(clock.state(), PlayFrameClock::State::stopped);
}

TEST(PlayFrameClock, APausedGameTakesNoFrames) {
    PlayRig rig;
    rig.open();
    rig.press(GameMove::primary);
    rig.press(GameMove::pause);
    const long before = rig.tile->clock().frames();
    vetra::test::turnTheLoop();
    EXPECT_EQ(rig.tile->clock().frames(), before);
    EXPECT_EQ(rig.tile->clock().state(), PlayFrameClock::State::stopped);
}

} // namespace

// The play area and its boards read the tile; the panel may keep the area a moment longer
// than the tile (a tile set rebuilt, the app quitting), so the tile takes its area with it.
TEST(PlayTile, ATileThatGoesTakesItsPlayAreaWithIt) {
    PlayRig rig;
    QWidget panel;
    QPointer<QWidget> body = rig.tile->body(rig.ctx);
    body->setParent(&panel);
    rig.open();
    rig.tile.reset();
    EXPECT_TRUE(body.isNull());
}
