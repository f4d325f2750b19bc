// Frame cost of a notice glow following a morph at 2x: the bloom's shadow path changes on
// every frame (collapsed pill to peek chip, and pill to open panel), so its blur cannot be
// kept between frames. Reports the mean and the worst frame of the morph (CPU time).
#include "Support/FrameTiming.h"
#include "VetraNative/Layers/ShapeLayer.h"

#include <algorithm>
#include "Support/OffscreenMain.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <QApplication>
#include <QPainter>
#include <QPainterPathStroker>

using namespace vetra;

namespace {

double g_now = 1000;

// The pill's outline: straight top edge (the screen edge), both lower corners rounded.
QPainterPath outline(const QRectF& r, double radius) {
    const double k = std::max(std::min({r.width() / 2, r.height() / 2, radius}), 0.0);
    QPainterPath p;
    p.moveTo(r.left(), r.bottom());
    p.lineTo(r.right(), r.bottom());
    p.arcTo(QRectF(r.right() - 2 * k, r.top(), 2 * k, 2 * k), 0, -90);
    p.arcTo(QRectF(r.left(), r.top(), 2 * k, 2 * k), 270, -90);
    p.closeSubpath();
    return p;
}

// The bloom's shadow path: the outline and a 14-point band around it.
QPainterPath bloom(const QPainterPath& outline) {
    QPainterPathStroker band;
    band.setWidth(14);
    band.setCapStyle(Qt::RoundCap);
    band.setJoinStyle(Qt::RoundJoin);
    return outline.united(band.createStroke(outline));
}

void morph(benchmark::State& state, const QRectF& from, double fromRadius, const QRectF& to, double toRadius) {
    FrameClock::shared().setTimeSource([] { return g_now; });
    const QSizeF window(760, 540);
    auto root = Layer::create();
    root->setFrame(QRectF(QPointF(0, 0), window));
    auto glow = ShapeLayer::create();
    glow->setFrame(root->bounds());
    glow->setFillColor(Qt::black);
    glow->setShadowColor(QColor(255, 170, 60));
    glow->setShadowOpacity(0.85);
    glow->setShadowRadius(11);
    glow->setShadowOffset({0, 0});
    root->addSublayer(glow);
    const int frames = 30; // half a second at 60 Hz
    KeyframeAnimation shadow("shadowPath"), path("path");
    for (int i = 0; i <= 4; ++i) {
        const double t = i / 4.0;
        const QRectF r(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                       from.width() + (to.width() - from.width()) * t,
                       from.height() + (to.height() - from.height()) * t);
        const QPainterPath o = outline(r, fromRadius + (toRadius - fromRadius) * t);
        shadow.values << bloom(o);
        path.values << o;
    }
    for (auto* a : {&shadow, &path}) {
        a->duration = frames / 60.0;
        a->repeatCount = Animation::repeatForever;
    }
    glow->addAnimation(shadow, "shadowPath");
    glow->addAnimation(path, "path");

    bench::FrameTarget frame(window);
    bench::WorstFrame worst;
    for (auto _ : state) {
        worst.time([&] {
            g_now += 1.0 / 60;
            frame.draw(*root, g_now, false);
        });
    }
    worst.report(state);
    FrameClock::shared().setTimeSource({});
}

// y up: the top edge of the window is y = 540.
void BM_GlowCollapsedToPeek(benchmark::State& state) {
    morph(state, QRectF(280, 508, 200, 32), 10, QRectF(250, 440, 260, 100), 22);
}
BENCHMARK(BM_GlowCollapsedToPeek)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_GlowPillToPanel(benchmark::State& state) {
    morph(state, QRectF(280, 508, 200, 32), 10, QRectF(18, 30, 724, 510), 24);
}
BENCHMARK(BM_GlowPillToPanel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
