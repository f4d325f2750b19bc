// Cost of a frame of the Play tile's games: the tile's tick (the model stepped, the stage's
// layers set) counted in time and in heap allocations, the stage drawn at 2x, and the frames
// a paused or unseen game takes (none). With PLAYBENCH_TRAP set, the first allocation
// counted stops the program, for a debugger to show where it came from.
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Play/Views/FlappyStage.h"
#include "VetraNative/Play/Views/PlayFrameClock.h"
#include "VetraNative/Play/Views/PlayStages.h"
#include "VetraNative/Play/Views/PlayTile.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/FrameTiming.h"
#include "Support/OffscreenMain.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

// Every heap allocation of the program is counted while `counting` is on.
namespace playbench {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace playbench

void* operator new(std::size_t size) {
    if (playbench::counting.load(std::memory_order_relaxed)) { playbench::allocations.fetch_add(1, std::memory_order_relaxed); if (getenv("PLAYBENCH_TRAP")) __builtin_trap(); }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace vetra;

namespace {

struct Game {
    TileContext ctx;
    double now = 1000;
    quint64 seed = 7;
    std::unique_ptr<PlayTile> tile;
    SnakeStage snake;
    TetrisStage tetris;
    FlappyStage flappy;

    explicit Game(PlayGame game) {
        Theme::registerFonts();
        PlayTile::Deps d;
        d.ctx = &ctx;
        d.now = [this] { return now; };
        d.rand = [this] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return double(seed >> 11) / double(1ULL << 53);
        };
        d.offscreen = [] { return true; };
        d.reduceMotion = [] { return true; };
        d.keyboard = [](bool) {};
        d.flash = [](Mood, double) {};
        tile = std::make_unique<PlayTile>(std::move(d));
        tile->mount(game);
        ctx.setScreen({PanelScreen::workspace, std::nullopt});
        ctx.setActiveTab(QStringLiteral("play"));
        ctx.setPanelOpen(true);
        snake.resize(336, 240);
        snake.configure(24, 10, ThemeName::light);
        tetris.resize(120, 240);
        tetris.configure(12, false);
        flappy.resize(320, 224);
        flappy.configure(1, ThemeName::light);
        tile->setSnakeStage(&snake);
        tile->setTetrisStage(&tetris);
        tile->setFlappyStage(&flappy);
        start();
    }
    void start() {
        tile->go();
        tile->clock().stop(); // the benchmark drives the frames itself
    }
    // One frame 1/60 s later, with the player's moves of that frame; a finished game starts
    // again outside the timing.
    void frame(benchmark::State& state, long& frames, long& allocs, int i, bool timed = true) {
        now += 1000.0 / 60;
        if (tile->phase() != PlayTile::Phase::playing) {
            if (timed) state.PauseTiming();
            now += 500;
            tile->key(GameMove::primary, false);
            tile->clock().stop();
            if (timed) state.ResumeTiming();
        }
        playbench::allocations = 0;
        playbench::counting = true;
        // A move every few frames, as a player's keys would come.
        if (tile->game() == PlayGame::snake && i % 9 == 0) tile->key(i % 18 ? GameMove::up : GameMove::right, false);
        if (tile->game() == PlayGame::tetris && i % 7 == 0) tile->key(i % 14 ? GameMove::left : GameMove::right, false);
        if (tile->game() == PlayGame::flappy && i % 20 == 0) tile->key(GameMove::primary, false);
        benchmark::DoNotOptimize(tile->tick(now));
        playbench::counting = false;
        // A frame that ends a game may keep a new best (a map entry, a store write); the
        // count is of the frames of a game in play.
        if (tile->phase() == PlayTile::Phase::playing) {
            allocs += playbench::allocations;
            ++frames;
        }
    }
};

void runFrames(benchmark::State& state, PlayGame which) {
    Game game(which);
    long frames = 0, allocs = 0;
    int i = 0;
    bench::WorstFrame worst;
    for (auto _ : state) worst.time([&] { game.frame(state, frames, allocs, ++i); });
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    worst.report(state);
}

void BM_SnakeFrame(benchmark::State& state) { runFrames(state, PlayGame::snake); }
BENCHMARK(BM_SnakeFrame)->Unit(benchmark::kMicrosecond);

void BM_TetrisFrame(benchmark::State& state) { runFrames(state, PlayGame::tetris); }
BENCHMARK(BM_TetrisFrame)->Unit(benchmark::kMicrosecond);

void BM_FlappyFrame(benchmark::State& state) { runFrames(state, PlayGame::flappy); }
BENCHMARK(BM_FlappyFrame)->Unit(benchmark::kMicrosecond);

// The stage drawn at 1x and 2x (the argument), as a frame of the panel draws it.
template <class Stage> void drawStage(benchmark::State& state, PlayGame which, Stage Game::*stage) {
    Game game(which);
    const double scale = double(state.range(0));
    game.flappy.configure(1, ThemeName::light, scale);
    bench::FrameTarget target(QSizeF((game.*stage).size()), scale);
    long frames = 0, allocs = 0;
    int i = 0;
    bench::WorstFrame worst;
    for (auto _ : state) {
        state.PauseTiming();
        game.frame(state, frames, allocs, ++i, false);
        state.ResumeTiming();
        worst.time([&] { target.draw(*(game.*stage).rootLayer(), FrameClock::shared().now(), false); });
    }
    worst.report(state);
}

void BM_SnakeDraw(benchmark::State& state) { drawStage(state, PlayGame::snake, &Game::snake); }
BENCHMARK(BM_SnakeDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TetrisDraw(benchmark::State& state) { drawStage(state, PlayGame::tetris, &Game::tetris); }
BENCHMARK(BM_TetrisDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FlappyDraw(benchmark::State& state) { drawStage(state, PlayGame::flappy, &Game::flappy); }
BENCHMARK(BM_FlappyDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Half a second of the event loop with the game paused, then with the panel unseen: the
// counters are the frames the tile took (0 expected) and the layer engine's ticks.
void BM_PausedOrUnseenTakesNoFrames(benchmark::State& state) {
    Game game(PlayGame::snake);
    double tileFrames = 0, engineTicks = 0;
    for (auto _ : state) {
        game.tile->go();
        game.tile->key(GameMove::pause, false);
        const long before = game.tile->clock().frames();
        long ticks = 0;
        auto c = QObject::connect(&FrameClock::shared(), &FrameClock::frame, [&] { ++ticks; });
        bench::idle(250);
        // Unseen: the panel is on another screen; the next frame pauses and then none come.
        game.tile->key(GameMove::pause, false);
        game.ctx.setScreen({PanelScreen::agents, std::nullopt});
        bench::idle(250);
        QObject::disconnect(c);
        game.ctx.setScreen({PanelScreen::workspace, std::nullopt});
        tileFrames += double(game.tile->clock().frames() - before);
        engineTicks += double(ticks);
    }
    // The unseen half takes at most the one frame that finds the game unseen.
    state.counters["tile_frames"] = tileFrames / double(state.iterations());
    state.counters["engine_ticks"] = engineTicks / double(state.iterations());
}
BENCHMARK(BM_PausedOrUnseenTakesNoFrames)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN();
