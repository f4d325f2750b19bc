// Routing 10,000 wheel events through the panel window's router over the workspace screen
// (twelve tiles on the rail, the tab strip) in a window: bursts of touchpad and wheel
// events, each burst starting a new latch at another point, so the hit test and the pick
// run as often as in real use. The moves land on the rail's layer scroll.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/Tiles/PanelWheelRouter.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/OffscreenMain.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <QApplication>
#include <QLabel>
#include <QWheelEvent>

using namespace vetra;

namespace {

class PlainTile : public Tile {
public:
    explicit PlainTile(TileSpec spec) : spec_(std::move(spec)) {}
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext&) override { return new QLabel(QStringLiteral("Nothing on right now")); }

private:
    TileSpec spec_;
};

void BM_RouteTenThousandWheelEvents(benchmark::State& state) {
    Theme::registerFonts();
    TileContext ctx{true};
    TileRegistry registry{ctx, {}};
    for (int i = 0; i < 12; ++i)
        registry.registerTile(std::make_shared<PlainTile>(TileSpec{QStringLiteral("t%1").arg(i), QStringLiteral("T%1").arg(i),
                                                                   QStringLiteral("Tile %1").arg(i), 300, QStringLiteral("tone-sky"),
                                                                   i, true}));
    ctx.setActiveTab(QStringLiteral("t0"));
    ctx.setPanelOpen(true);
    RailController rail(registry, ctx);
    QWidget window;
    auto* screen = new WorkspaceScreen(registry, ctx, rail, &window);
    screen->setGeometry(0, 0, 880, 340);
    window.resize(880, 340);
    window.show();
    QApplication::processEvents();

    PanelWheelRouter router(ctx);
    double now = 0;
    router.clockMs = [&] { return now; };
    router.write = [](const WheelTrace::Write&) {};
    const QPointF points[] = {{100, 200}, {500, 150}, {300, 20}, {800, 300}, {40, 330}};
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const bool burst = i % 25 == 0;
            now += burst ? 300 : 16;
            const QPointF at = points[(i / 25) % 5];
            const bool touchpad = (i / 25) % 2 == 0;
            const int sign = (i / 50) % 2 == 0 ? -1 : 1;
            QWheelEvent e(at, at, touchpad ? QPoint(sign * 6, 0) : QPoint(), touchpad ? QPoint() : QPoint(0, sign * 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            benchmark::DoNotOptimize(router.handle(e, &window));
        }
    }
    LayerScroll::shared().settle();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RouteTenThousandWheelEvents)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
