// One frame of the pill's music bars and the mascot's frame run, drawn at 2×, and the
// cost of loading the whole sprite atlas.
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Mascot/MusicViz.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using namespace vetra;

const QString mascotDir = QStringLiteral(VETRA_SOURCE_ROOT "/Resources/Mascot");

class SilentTap : public AudioLevels {
public:
    bool start() override { return true; }
};

// A 5-band level series that moves like music.
std::vector<double> levelsAt(int i) {
    std::vector<double> out(5);
    for (int b = 0; b < 5; ++b) out[std::size_t(b)] = 0.5 + 0.45 * std::sin(i * 0.7 + b * 1.3);
    return out;
}

void BM_BarsAndMascotFrame(benchmark::State& state) {
    double now = 100;
    FrameClock::shared().setTimeSource([&now] { return now; });
    MascotMotion::overrideForTesting(false, true);
    Atlas atlas(mascotDir);
    auto vetra = MascotLayer::create(QStringLiteral("vetra-wing"), 34, &atlas);
    auto rig = std::make_shared<DanceRig>(vetra);
    SilentTap tap;
    MusicViz viz(&tap, true);
    viz.setDancer(rig);
    rig->wear(true, false);
    rig->dance(true);
    viz.run(Energy::Bars::live);

    LayerPtr root = Layer::create();
    root->setBounds(QRectF(0, 0, 80, 40));
    root->addSublayer(rig->layer());
    rig->layer()->setPosition(QPointF(20, 8));
    root->addSublayer(viz.layer());
    viz.layer()->setPosition(QPointF(60, 20));
    QImage target(160, 80, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    const Mood moods[] = {Mood::idle, Mood::happy, Mood::working, Mood::celebrate};
    for (auto _ : state) {
        now += 1.0 / 60;
        if (i % 5 == 0) tap.deliver(levelsAt(i)); // about twelve analyses a second
        if (i % 60 == 0) vetra->show(moods[(i / 60) % 4], true, 0.14); // a new frame run each second
        ++i;
        FrameClock::shared().tick();
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.scale(2, 2);
        LayerRenderer::paint(p, *root, RenderContext{now, true}, QRectF(0, 0, 80, 40));
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    viz.teardown();
    FrameClock::shared().setTimeSource({});
}
BENCHMARK(BM_BarsAndMascotFrame)->Unit(benchmark::kMicrosecond);

void BM_LoadWholeAtlas(benchmark::State& state) {
    for (auto _ : state) {
        Atlas atlas(mascotDir);
        int n = 0;
        for (const QString& name : atlas.manifest().keys()) n += atlas.set(name, false) ? 1 : 0;
        if (n != atlas.manifest().size() || n == 0) state.SkipWithError("sets missing");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_LoadWholeAtlas)->Unit(benchmark::kMillisecond);

// The same with the allocator keeping freed pages, so each run measures reading and
// decoding rather than the first touch of fresh memory (which a virtual machine makes
// expensive and the app pays once).
void BM_LoadWholeAtlasWarmMemory(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    BM_LoadWholeAtlas(state);
}
BENCHMARK(BM_LoadWholeAtlasWarmMemory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
