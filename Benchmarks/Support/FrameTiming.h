#pragma once

// Drawing and timing one frame of a layer tree for the frame benchmarks: the tree drawn at
// a pixel scale into an offscreen picture in the engine's y-up space, timed by the CPU time
// of this thread (so the worst frame leaves out time other programs took the core).

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace vetra::bench {

// Waits in an event loop, as the app does, so the CPU column shows what idling costs.
inline void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A cleared picture of `size` points at `scale` pixels per point; the tree is drawn with
// its media time set to `now` (seconds). `tick` runs the frame clock first, as a frame of
// the app does (completions, hosted widgets).
class FrameTarget {
public:
    FrameTarget(QSizeF size, double scale = 2)
        : size_(size), image_(int(size.width() * scale), int(size.height() * scale), QImage::Format_ARGB32_Premultiplied) {
        image_.setDevicePixelRatio(scale);
    }
    void draw(const Layer& root, double now, bool tick = true) {
        if (tick) FrameClock::shared().tick();
        std::memset(image_.bits(), 0, size_t(image_.sizeInBytes()));
        QPainter p(&image_);
        p.translate(0, size_.height());
        p.scale(1, -1);
        RenderContext ctx;
        ctx.mediaTime = now;
        LayerRenderer::paint(p, root, ctx, QRectF(QPointF(0, 0), size_));
        p.end();
        benchmark::DoNotOptimize(image_.constBits());
    }
    const QImage& image() const { return image_; }

private:
    QSizeF size_;
    QImage image_;
};

// The slowest of the frames timed, reported as the counter "worst_ms".
class WorstFrame {
public:
    template <class F>
    void time(F&& frame) {
        const double start = threadSeconds();
        frame();
        worst_ = std::max(worst_, (threadSeconds() - start) * 1000);
    }
    double ms() const { return worst_; }
    void report(benchmark::State& state) const { state.counters["worst_ms"] = worst_; }

private:
    double worst_ = 0;
};

} // namespace vetra::bench
