// Cost of painting the workspace screen: twelve framed tiles on the rail under the tab
// strip, 880 x 340 points at 2x offscreen, at rest and while a wheel burst shifts the rail.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/OffscreenMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QImage>
#include <QLabel>

using namespace vetra;

namespace {

class PlainTile : public Tile {
public:
    explicit PlainTile(TileSpec spec) : spec_(std::move(spec)) {}
    const TileSpec& spec() const override { return spec_; }
    QString meta() const override { return QStringLiteral("3 today"); }
    QWidget* body(TileContext&) override { return new QLabel(QStringLiteral("Nothing on right now")); }

private:
    TileSpec spec_;
};

struct Rail {
    TileContext ctx{true};
    TileRegistry registry{ctx, {}};
    std::unique_ptr<RailController> rail;
    std::unique_ptr<WorkspaceScreen> screen;
    QImage image{QSize(880, 340) * 2, QImage::Format_ARGB32_Premultiplied};

    Rail() {
        Theme::registerFonts();
        const char* tones[] = {"tone-sky", "tone-mint", "tone-lilac", "tone-butter"};
        for (int i = 0; i < 12; ++i)
            registry.registerTile(std::make_shared<PlainTile>(
                TileSpec{QStringLiteral("t%1").arg(i), QStringLiteral("Tile %1").arg(i), QStringLiteral("Tile %1").arg(i),
                         300.0 + (i % 3) * 24, QString::fromLatin1(tones[i % 4]), i, true}));
        ctx.setActiveTab(QStringLiteral("t0"));
        rail = std::make_unique<RailController>(registry, ctx);
        screen = std::make_unique<WorkspaceScreen>(registry, ctx, *rail);
        screen->resize(880, 340);
        screen->show();
        QApplication::processEvents();
        image.setDevicePixelRatio(2);
        paint(); // shadows and fonts cached, as on every frame after the first
    }
    void paint() {
        image.fill(Qt::transparent);
        screen->render(&image, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
};

void BM_WorkspaceFrame2x(benchmark::State& state) {
    Rail r;
    for (auto _ : state)
        r.paint();
}
BENCHMARK(BM_WorkspaceFrame2x)->Unit(benchmark::kMillisecond);

void BM_WorkspaceWheelFrame2x(benchmark::State& state) {
    Rail r;
    double x = 0;
    for (auto _ : state) {
        x = x > 2000 ? 0 : x + 24;
        PanelScrollView::wheel(r.screen->rail(), ScrollRoute::Axis::x, x);
        r.paint();
    }
    LayerScroll::shared().settle();
}
BENCHMARK(BM_WorkspaceWheelFrame2x)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
