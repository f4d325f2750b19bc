// Frame cost of the real island view at 2x offscreen, on one thread: frames through the
// open morph (pill to panel, the panel drawn as its picture, and through the blurs of its
// picture at rest) and the peek morph (with the
// notice glow following the outline), a frame of the collapsed pill with a moving mascot,
// music bars and two faces (stand-in layers for the mascot components), and the clock's
// ticks while nothing moves. Mean and worst frame (CPU time of the thread).
#include "Support/FrameTiming.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/WingMascot.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/OffscreenMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <optional>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace vetra;
using vetra::bench::threadSeconds;

namespace {

double g_now = 1000;

// A sprite stepping through its frames, like the wing mascot.
struct StandInMascot : IslandMascot {
    LayerPtr sprite = Layer::create();
    StandInMascot() {
        QImage sheet(34 * 8, 34, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 8; ++i) {
            p.setBrush(QColor(240, 160 + i * 8, 60));
            p.drawEllipse(QRectF(i * 34 + 8, 8, 18, 18));
        }
        p.end();
        sprite->setContents(sheet);
        sprite->setContentsRect({0, 0, 1.0 / 8, 1});
        KeyframeAnimation frames("contentsRect");
        for (int i = 0; i < 8; ++i)
            frames.values << QRectF(i / 8.0, 0, 1.0 / 8, 1);
        frames.calculationMode = CalculationMode::Discrete;
        frames.duration = 0.8;
        frames.repeatCount = Animation::repeatForever;
        sprite->addAnimation(frames, "idle");
    }
    LayerPtr layer() const override { return sprite; }
    void show(Mood, bool) override {}
};

// Five bars breathing.
struct StandInBars : IslandMusicBars {
    LayerPtr box = Layer::create();
    StandInBars() {
        for (int i = 0; i < 5; ++i) {
            auto bar = Layer::create();
            bar->setFrame({i * 5.0, 0, 3, 16});
            bar->setBackgroundColor(QColor(120, 220, 160));
            bar->setCornerRadius(1.5);
            KeyframeAnimation breath("bounds.size.height");
            breath.values = {4.0, 14.0, 7.0, 12.0, 4.0};
            breath.calculationMode = CalculationMode::Cubic;
            breath.duration = 1.2 + i * 0.1;
            breath.repeatCount = Animation::repeatForever;
            bar->addAnimation(breath, "breath");
            box->addSublayer(bar);
        }
    }
    LayerPtr layer() const override { return box; }
    void setRunning(bool) override {}
};

struct Island {
    NotchMetrics metrics{false, 0, 28, 1440};
    std::unique_ptr<IslandView> view;
    QWidget panel;
    std::unique_ptr<bench::FrameTarget> frame;

    explicit Island(bool withPanel = true) {
        FrameClock::shared().setTimeSource([] { return g_now; });
        NotchLayout::fit(metrics);
        view = std::make_unique<IslandView>(metrics);
        auto* layout = new QVBoxLayout(&panel);
        for (int i = 0; i < 12; ++i)
            layout->addWidget(new QLabel(QStringLiteral("Tile %1: something the panel shows").arg(i)));
        if (withPanel) view->setContent(&panel);
        view->setMascot(std::make_shared<StandInMascot>());
        view->setMusicBars(std::make_shared<StandInBars>());
        view->setMusic(true, {});
        // The clock rides along each open and close.
        view->setClock(QStringLiteral("9:41"));
        frame = std::make_unique<bench::FrameTarget>(QSizeF(view->size()));
    }
    ~Island() {
        view->setContent(nullptr);
        view.reset();
        FrameClock::shared().setTimeSource({});
    }
    // One frame: the clock's tick (completions, hosted widgets) and the drawing.
    void draw() { frame->draw(*view->rootLayer(), g_now); }
};

// Frames through a morph between two modes, back and forth. With `blurred`, the panel is
// pictured at rest first, as 0.6 s of rest does in the app, and every open and close fades
// through its two blurs.
void morphs(benchmark::State& state, IslandMode a, IslandMode b, bool withPanel = true,
            std::optional<IslandView::PeekLine> line = std::nullopt, bool blurred = false) {
    Island island(withPanel);
    if (line) island.view->setPeek(*line);
    // One warm-up round trip, timed on its own: the panel's first picture lays out and
    // polishes its widgets once.
    const double warmStart = threadSeconds();
    for (IslandMode m : {b, a}) {
        island.view->to(m, false);
        while (island.view->isMoving()) {
            g_now += 1.0 / 60;
            island.draw();
        }
    }
    state.counters["first_round_trip_ms"] = (threadSeconds() - warmStart) * 1000;
    IslandMode next = b;
    if (blurred) {
        island.view->to(b, false);
        while (island.view->isMoving()) {
            g_now += 1.0 / 60;
            island.draw();
        }
        island.view->takePanelShot();
        // The blurs are made off the main thread; where the look makes none (blur off, reduced
        // motion) the wait ends at its bound and no size is given.
        QEventLoop loop;
        QTimer poll, bound;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const auto& shots = island.view->fades().panelShots();
            if (shots && !shots->far.isNull()) loop.quit();
        });
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(5);
        bound.start(10000);
        loop.exec();
        if (const auto& shots = island.view->fades().panelShots(); shots && !shots->far.isNull())
            state.counters["blurs_KiB"] = double(shots->near.sizeInBytes() + shots->far.sizeInBytes()) / 1024;
        next = a;
    }
    bench::WorstFrame worst;
    for (auto _ : state) {
        if (!island.view->isMoving()) {
            island.view->to(next, false);
            next = next == a ? b : a;
        }
        g_now += 1.0 / 60;
        worst.time([&] { island.draw(); });
    }
    worst.report(state);
}

void BM_IslandOpenMorph(benchmark::State& state) { morphs(state, IslandMode::collapsed, IslandMode::expanded); }
BENCHMARK(BM_IslandOpenMorph)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same as the app plays it: the panel fading through its blurs on the way.
void BM_IslandOpenMorphThroughBlurs(benchmark::State& state) {
    morphs(state, IslandMode::collapsed, IslandMode::expanded, true, std::nullopt, true);
}
BENCHMARK(BM_IslandOpenMorphThroughBlurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same without a hosted panel: the cost of the panel's picture and its live widget.
void BM_IslandOpenMorphNoPanel(benchmark::State& state) {
    morphs(state, IslandMode::collapsed, IslandMode::expanded, false);
}
BENCHMARK(BM_IslandOpenMorphNoPanel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_IslandPeekMorphWithGlow(benchmark::State& state) { morphs(state, IslandMode::collapsed, IslandMode::peek); }
BENCHMARK(BM_IslandPeekMorphWithGlow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A notice without a picture of its own: the chip's mascot leads its text.
void BM_IslandPeekMorphWithChipMascot(benchmark::State& state) {
    IslandView::PeekLine line;
    line.title = QStringLiteral("Build finished");
    line.sub = QStringLiteral("All 212 tests passed");
    line.color = QStringLiteral("#6D9EF0");
    line.tone = NoticeGlow::Tone::done();
    morphs(state, IslandMode::collapsed, IslandMode::peek, true, line);
}
BENCHMARK(BM_IslandPeekMorphWithChipMascot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_IslandCollapsedRunning(benchmark::State& state) {
    Island island;
    for (int i = 0; i < 2; ++i) {
        auto face = Layer::create();
        face->setFrame({520.0 + i * 24, island.view->height() - 24.0, 20, 20});
        face->setBackgroundColor(QColor(110, 160, 240));
        face->setCornerRadius(10);
        island.view->stage().petsLayer()->addSublayer(face);
    }
    bench::WorstFrame worst;
    for (auto _ : state) {
        g_now += 1.0 / 60;
        worst.time([&] { island.draw(); });
    }
    worst.report(state);
}
BENCHMARK(BM_IslandCollapsedRunning)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A compact pill whose bubble comes out of and goes back into the pill's end, over and
// over (a third agent goes into the bubble and leaves again): goo frames.
void BM_IslandBubbleGoo(benchmark::State& state) {
    Island island(false);
    island.view->setMusic(false, {});
    island.view->setWidth(PillWidth::compact);
    QList<LiveSession> sessions;
    for (const char* id : {"a", "b", "c"}) {
        LiveSession s;
        s.id = QString::fromLatin1(id);
        s.activity = LiveActivity::thinking;
        s.color = SessionColors::all()[0];
        sessions << s;
    }
    bool many = false;
    bench::WorstFrame worst;
    int rounds = 0, gooFrames = 0;
    for (auto _ : state) {
        const bool goo = island.view->bubble().goo().ball()->animation("goo-path") != nullptr;
        if (!goo && !island.view->isMoving()) {
            many = !many;
            island.view->setSessions(many ? sessions : sessions.mid(0, 1));
            ++rounds;
        }
        gooFrames += goo ? 1 : 0;
        g_now += 1.0 / 60;
        worst.time([&] { island.draw(); });
    }
    state.counters["splits_and_merges"] = rounds;
    state.counters["goo_frames"] = gooFrames;
    worst.report(state);
}
BENCHMARK(BM_IslandBubbleGoo)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The bubble's stack fanning out and folding back (four coins, three fanned discs).
void BM_IslandBubbleScatter(benchmark::State& state) {
    Island island(false);
    island.view->setWidth(PillWidth::compact);
    QList<LiveSession> sessions;
    for (const char* id : {"a", "b", "c", "d"}) {
        LiveSession s;
        s.id = QString::fromLatin1(id);
        s.activity = LiveActivity::thinking;
        s.color = SessionColors::all()[0];
        sessions << s;
    }
    island.view->setSessions(sessions);
    for (int i = 0; i < 90; ++i) {
        g_now += 1.0 / 60;
        island.draw();
    }
    bench::WorstFrame worst;
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 24 == 0) {
            if (island.view->bubble().scattered()) {
                island.view->gather();
            } else {
                island.view->scatter();
            }
        }
        g_now += 1.0 / 60;
        worst.time([&] { island.draw(); });
    }
    worst.report(state);
}
BENCHMARK(BM_IslandBubbleScatter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The island at rest with nothing moving: the clock must not tick.
void BM_IslandIdleTicks(benchmark::State& state) {
    FrameClock::shared().setTimeSource({});
    NotchMetrics metrics{false, 0, 28, 1440};
    NotchLayout::fit(metrics);
    IslandView view(metrics);
    view.show();
    int ticks = 0;
    auto conn = QObject::connect(&FrameClock::shared(), &FrameClock::frame, [&](double) { ++ticks; });
    bench::idle(200);
    ticks = 0;
    for (auto _ : state)
        bench::idle(250);
    state.counters["ticks"] = ticks;
    QObject::disconnect(conn);
}
BENCHMARK(BM_IslandIdleTicks)->Unit(benchmark::kMillisecond)->Iterations(4);

// The island at rest with the atlas mascot, its rig and its moments player: in the
// professional look (argument 0) nothing may tick; in the mascot look (argument 1) the
// sprite's own loop and the moments' blinks run, and the count says how often the clock ticks.
void BM_IslandIdleTicksWithMoments(benchmark::State& state) {
    FrameClock::shared().setTimeSource({});
    const MascotMode look = ThemeController::shared().mascot();
    ThemeController::shared().chooseMascot(state.range(0) ? MascotMode::vetra : MascotMode::professional);
    NotchMetrics metrics{false, 0, 28, 1440};
    NotchLayout::fit(metrics);
    IslandView view(metrics);
    view.setMascot(std::make_shared<WingMascot>());
    view.themeChanged();
    view.show();
    int ticks = 0;
    auto conn = QObject::connect(&FrameClock::shared(), &FrameClock::frame, [&](double) { ++ticks; });
    // The hello the player waves as it starts is over after three seconds.
    bench::idle(3000);
    ticks = 0;
    for (auto _ : state)
        bench::idle(1000);
    state.counters["ticks/s"] = double(ticks) / double(state.iterations());
    state.counters["moments"] = view.moments() ? 1 : 0;
    QObject::disconnect(conn);
    ThemeController::shared().chooseMascot(look);
}
BENCHMARK(BM_IslandIdleTicksWithMoments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
