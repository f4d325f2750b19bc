// Frame cost of the layer engine: a tree of about 200 layers with 20 running animations
// drawn at 2x into an offscreen picture, the clock's ticks while nothing moves, a second of
// eight mascot stages paced at ten pictures a second, and the blur a face's swap takes at
// each of its frames.
#include "Support/FrameTiming.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/MediaTimingFunction.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/TextLayer.h"

#include "Support/OffscreenMain.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

using namespace vetra;

namespace {

double g_now = 1000;

struct Scene {
    LayerPtr root;
    int layers = 0;
    int animations = 0;
};

LayerPtr add(Scene& s, const LayerPtr& parent, LayerPtr layer) {
    parent->addSublayer(layer);
    ++s.layers;
    return layer;
}

// Ten pill-like groups of 19 layers each (dots, rings, glyph cells, a label, a badge),
// a glow behind the first, the root and a few small layers: 200 layers in all.
Scene buildScene() {
    Scene s;
    s.root = Layer::create();
    s.root->setFrame({0, 0, 800, 200});
    s.layers = 1;
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(240, 200, 80));
    QFont font;
    font.setPixelSize(11);

    for (int g = 0; g < 10; ++g) {
        auto pill = add(s, s.root, Layer::create());
        pill->setFrame({10.0 + (g % 5) * 158, 10.0 + (g / 5) * 95, 150, 85});
        pill->setBackgroundColor(Qt::black);
        pill->setCornerRadius(18);
        pill->setMaskedCorners(Corners(Corner::MinXMinY) | Corner::MaxXMinY);
        for (int i = 0; i < 10; ++i) {
            auto dot = add(s, pill, Layer::create());
            dot->setFrame({8.0 + i * 13, 8, 9, 9});
            dot->setBackgroundColor(QColor::fromHsv((g * 36 + i * 20) % 360, 200, 240));
            dot->setCornerRadius(4.5);
        }
        for (int i = 0; i < 3; ++i) {
            auto ring = ShapeLayer::create();
            ring->setFrame({8.0 + i * 24, 28, 18, 18});
            QPainterPath circle;
            circle.addEllipse(QRectF(2, 2, 14, 14));
            ring->setPath(circle);
            ring->setFillColor(QColor());
            ring->setStrokeColor(QColor(120, 200, 255));
            ring->setLineWidth(2.25);
            ring->setLineCap(LineCap::Round);
            ring->setStrokeEnd(0.7);
            add(s, pill, ring);
        }
        for (int i = 0; i < 3; ++i) {
            auto cell = add(s, pill, Layer::create());
            cell->setFrame({80.0 + i * 14, 28, 12, 18});
            cell->setContents(icon);
            cell->setContentsScale(2);
            cell->setContentsGravity(ContentsGravity::ResizeAspect);
        }
        auto label = TextLayer::create();
        label->setFrame({8, 52, 100, 14});
        label->setFont(font);
        label->setString(QStringLiteral("Claude is working"));
        label->setTruncation(TextLayer::Truncation::End);
        add(s, pill, label);
        auto badge = add(s, pill, Layer::create());
        badge->setFrame({118, 52, 24, 24});
        badge->setBackgroundColor(QColor(255, 255, 255, 30));
        badge->setCornerRadius(12);
        badge->setBorderColor(QColor(255, 255, 255, 90));
        badge->setBorderWidth(1);
    }
    // A notice glow: the coloured shadow of a pill's outline, behind the first pill.
    auto bloom = Layer::create();
    bloom->setFrame({0, 0, 800, 200});
    QPainterPath outline;
    outline.addRoundedRect(QRectF(10, 115, 150, 85), 18, 18);
    bloom->setShadowPath(outline);
    bloom->setShadowColor(QColor(255, 170, 60));
    bloom->setShadowOpacity(0.85);
    bloom->setShadowRadius(11);
    bloom->setShadowOffset({0, 0});
    s.root->insertSublayer(bloom, 0);
    ++s.layers;
    while (s.layers < 200) {
        auto spare = add(s, s.root, Layer::create());
        spare->setFrame({790.0 - s.layers % 5, 190, 4, 4});
        spare->setBackgroundColor(Qt::white);
    }
    return s;
}

// Twenty animations: on five pills a breathing bar (cubic keyframes) and a running ring
// (repeating stroke end); on nine pills a slow spring on the scale; the glow breathing.
void animate(Scene& s) {
    int n = 0, pills = 0;
    for (const auto& pill : s.root->sublayers()) {
        const auto& kids = pill->sublayers();
        if (kids.size() < 18) continue;
        if (pills++ < 5) {
            KeyframeAnimation bars("bounds.size.height");
            bars.values = {9.0, 4.0, 12.0, 6.0, 9.0};
            bars.calculationMode = CalculationMode::Cubic;
            bars.duration = 4;
            bars.repeatCount = Animation::repeatForever;
            kids[0]->addAnimation(bars, "breath");
            BasicAnimation run("strokeEnd", 0.0, 1.0, 3.0);
            run.repeatCount = Animation::repeatForever;
            kids[10]->addAnimation(run, "run");
            n += 2;
        }
        if (n == 19) break;
        SpringAnimation pop("transform.scale", 0.9, 1.0, 1, 120, 4);
        pop.duration = 1e6; // keeps swinging (slowly less) for the whole run
        pill->addAnimation(pop, "pop");
        ++n;
    }
    // The glow breathes.
    KeyframeAnimation breathe("opacity");
    breathe.values = {0.0, 1.0, 0.45, 0.85, 0.3};
    breathe.keyTimes = {0, 0.22, 0.5, 0.72, 1};
    breathe.duration = 2.4;
    breathe.repeatCount = Animation::repeatForever;
    s.root->sublayers().front()->addAnimation(breathe, "breathe");
    s.animations = n + 1;
}

void BM_RenderFrame2x(benchmark::State& state) {
    FrameClock::shared().setTimeSource([] { return g_now; });
    Scene scene = buildScene();
    animate(scene);
    bench::FrameTarget frame(QSizeF(800, 200));
    for (auto _ : state) {
        g_now += 1.0 / 60;
        frame.draw(*scene.root, g_now);
    }
    state.counters["layers"] = scene.layers;
    state.counters["animations"] = scene.animations;
    FrameClock::shared().setTimeSource({});
}
BENCHMARK(BM_RenderFrame2x)->Unit(benchmark::kMillisecond);

// A hosted tree with nothing animating: the clock must not tick at all.
void BM_IdleTicks(benchmark::State& state) {
    FrameClock::shared().setTimeSource({});
    LayerHost host;
    host.resize(800, 200);
    Scene scene = buildScene();
    host.setRootLayer(scene.root);
    int ticks = 0;
    auto conn = QObject::connect(&FrameClock::shared(), &FrameClock::frame, [&](double) { ++ticks; });
    // Let the frame asked for by building the tree pass.
    bench::idle(100);
    ticks = 0;
    for (auto _ : state)
        bench::idle(250);
    state.counters["ticks"] = ticks;
    state.counters["timerActive"] = FrameClock::shared().isTicking() ? 1 : 0;
    QObject::disconnect(conn);
}
BENCHMARK(BM_IdleTicks)->Unit(benchmark::kMillisecond)->Iterations(4);

// A mascot's figure in its cell: a shaded body over the middle of a clear square, as the
// sprite sheets cut it.
QImage spriteCell() {
    QImage image(112, 112, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 150, 230));
    p.drawRoundedRect(QRectF(22, 8, 68, 92), 26, 26);
    p.setBrush(QColor(30, 40, 60));
    p.drawEllipse(QRectF(40, 40, 10, 12));
    p.drawEllipse(QRectF(62, 40, 10, 12));
    return image;
}

// Eight mascot stages, each a figure that breathes on a stand that tilts with three bubbles
// pulsing beside it, on hosts drawn ten times a second, while another tree wakes the clock at
// every frame: one iteration is a second of frames at 60 a second, each painted as it comes
// (the ticks' looks, the damage and the pictures). The figure is a rounded shape (argument 0)
// or, as on the Agents screen, a sprite in its clear cell (argument 1).
void BM_PacedStagesSecond(benchmark::State& state) {
    const bool sprite = state.range(0) == 1;
    const QImage cell = spriteCell();
    g_now = 1000;
    FrameClock::shared().setTimeSource([] { return g_now; });
    QWidget window;
    window.resize(8 * 120, 120);
    std::vector<std::unique_ptr<LayerHost>> hosts;
    std::vector<LayerPtr> keep;
    const auto ease = MediaTimingFunction::easeInEaseOut();
    for (int i = 0; i < 8; ++i) {
        auto host = std::make_unique<LayerHost>(&window);
        host->setGeometry(120 * i, 0, 120, 120);
        host->setLoopRate(10);
        auto root = Layer::create(), tilt = Layer::create(), figure = Layer::create();
        tilt->setFrame({20, 10, 80, 80});
        if (sprite) {
            figure->setFrame({0, 0, 80, 80});
            figure->setContents(cell);
            figure->setContentsGravity(ContentsGravity::Resize);
            figure->setSmoothMagnification(true);
        } else {
            figure->setFrame({10, 0, 60, 60});
            figure->setBackgroundColor(QColor(220, 120, 60));
            figure->setCornerRadius(12);
        }
        root->addSublayer(tilt);
        tilt->addSublayer(figure);
        for (const auto& [path, to] : {std::pair{"transform.scale.x", 0.993}, std::pair{"transform.scale.y", 1.02}}) {
            BasicAnimation breath(QString::fromLatin1(path), LayerValue(1.0), LayerValue(to), 1.0);
            breath.autoreverses = true;
            breath.repeatCount = Animation::repeatForever;
            breath.timingFunction = ease;
            breath.timeOffset = 0.13 * i;
            figure->addAnimation(breath, QString::fromLatin1(path));
        }
        KeyframeAnimation rock(QStringLiteral("transform.rotation.z"));
        rock.values = {LayerValue(0.0), LayerValue(0.05), LayerValue(-0.035), LayerValue(0.0)};
        rock.keyTimes = {0, 0.3, 0.7, 1};
        rock.timingFunctions = {ease, ease, ease};
        rock.duration = 6.4;
        rock.repeatCount = Animation::repeatForever;
        tilt->addAnimation(rock, QStringLiteral("tilt"));
        for (int b = 0; b < 3; ++b) {
            auto bubble = Layer::create();
            bubble->setFrame({86.0, 70.0 + 14 * b, 10, 10});
            bubble->setBackgroundColor(Qt::white);
            bubble->setCornerRadius(5);
            KeyframeAnimation pulse(QStringLiteral("opacity"));
            pulse.values = {LayerValue(0.35), LayerValue(1.0), LayerValue(0.35)};
            pulse.duration = 1.8;
            pulse.timeOffset = 0.28 * b + 0.1 * i;
            pulse.repeatCount = Animation::repeatForever;
            bubble->addAnimation(pulse, QStringLiteral("pulse"));
            root->addSublayer(bubble);
        }
        host->setRootLayer(root);
        keep.push_back(root);
        hosts.push_back(std::move(host));
    }
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    const auto second = [&] {
        for (int f = 0; f < 60; ++f) {
            g_now += 1.0 / 60;
            FrameClock::shared().tick();
            g_now += 0.002;
            QCoreApplication::processEvents();
        }
    };
    second();
    int draws = 0;
    for (const auto& h : hosts)
        draws -= h->treeDraws();
    for (auto _ : state)
        second();
    for (const auto& h : hosts)
        draws += h->treeDraws();
    state.counters["draws/s"] = benchmark::Counter(double(draws) / double(state.iterations()));
    hosts.clear();
    FrameClock::shared().setTimeSource({});
}
BENCHMARK(BM_PacedStagesSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The Agents screen at rest: eight stages whose figures only breathe, a fraction of a pixel a
// step, each beside a chip whose dot sends out a ring at every step, all on the ten-a-second
// grid with the clock asleep between its wakes. One iteration is a second of wakes, each
// painted as it comes. Argument: whether paced loops keep their looks between wakes (1) or
// work them out at each (0), the two side by side in one run.
void BM_SettledCardsSecond(benchmark::State& state) {
    Layer::setKeepsStepLooks(state.range(0) != 0);
    g_now = 1000;
    FrameClock::shared().setTimeSource([] { return g_now; });
    QWidget window;
    window.resize(8 * 80, 80);
    std::vector<std::unique_ptr<LayerHost>> hosts;
    const auto ease = MediaTimingFunction::easeInEaseOut();
    for (int i = 0; i < 8; ++i) {
        auto stage = std::make_unique<LayerHost>(&window);
        stage->setGeometry(80 * i, 0, 60, 60);
        stage->setLoopRate(10);
        auto root = Layer::create(), figure = Layer::create();
        figure->setFrame({4, 4, 52, 52});
        figure->setAnchorPoint({0.5, 0.08});
        figure->setBackgroundColor(QColor(220, 120, 60));
        figure->setCornerRadius(10);
        root->addSublayer(figure);
        for (const auto& [path, to] : {std::pair{"transform.scale.x", 0.993}, std::pair{"transform.scale.y", 1.02}}) {
            BasicAnimation breath(QString::fromLatin1(path), LayerValue(1.0), LayerValue(to), 1.0);
            breath.autoreverses = true;
            breath.repeatCount = Animation::repeatForever;
            breath.timingFunction = ease;
            breath.timeOffset = 0.23 * i;
            figure->addAnimation(breath, QString::fromLatin1(path));
        }
        stage->setRootLayer(root);
        hosts.push_back(std::move(stage));
        auto halo = std::make_unique<LayerHost>(&window);
        halo->setGeometry(80 * i + 60, 60, 16, 16);
        halo->setLoopRate(10);
        halo->setLoopPeriod(1.4);
        auto ringRoot = Layer::create(), ring = Layer::create();
        ring->setFrame({5, 5, 6, 6});
        ring->setCornerRadius(3);
        ring->setBorderWidth(1.5);
        ring->setBorderColor(QColor(40, 160, 90));
        ring->setOpacity(0);
        ringRoot->addSublayer(ring);
        auto grow = std::make_shared<BasicAnimation>(QStringLiteral("transform.scale"), 1.0, 2.2, 1.4);
        auto fade = std::make_shared<KeyframeAnimation>(QStringLiteral("opacity"));
        fade->values = {LayerValue(0.7), LayerValue(0.0)};
        fade->duration = 1.4;
        AnimationGroup pulse;
        pulse.animations = {grow, fade};
        pulse.duration = 1.4;
        pulse.repeatCount = Animation::repeatForever;
        pulse.timingFunction = MediaTimingFunction::easeOut();
        ring->addAnimation(pulse, QStringLiteral("pulse"));
        halo->setRootLayer(ringRoot);
        hosts.push_back(std::move(halo));
    }
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    auto& clock = FrameClock::shared();
    int wakes = 0;
    const auto second = [&] {
        const double until = g_now + 1;
        while (g_now < until) {
            g_now += clock.isScheduled() ? clock.scheduledIn() : 1.0 / 60;
            clock.tick();
            ++wakes;
            g_now += 0.002;
            QCoreApplication::processEvents();
        }
    };
    second();
    wakes = 0;
    for (auto _ : state)
        second();
    state.counters["wakes/s"] = benchmark::Counter(double(wakes) / double(state.iterations()));
    hosts.clear();
    FrameClock::shared().setTimeSource({});
    Layer::setKeepsStepLooks(true);
}
BENCHMARK(BM_SettledCardsSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A mascot face's picture with the swap's padding (104 points and three blur radii each
// side), blurred as a swap blurs it on each frame: at 1x, sigma 1.5; at 2x, sigma 3.
void BM_SwapBlur(benchmark::State& state) {
    const int scale = int(state.range(0));
    QImage face(122 * scale, 122 * scale, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(90, 180, 140));
        p.setPen(Qt::NoPen);
        p.scale(scale, scale);
        p.drawEllipse(QRectF(19, 19, 84, 84));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(gaussianBlur(face, 1.5 * scale));
}
BENCHMARK(BM_SwapBlur)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
