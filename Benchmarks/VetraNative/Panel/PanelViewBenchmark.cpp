// Cost of the panel shell: building the panel view with its control bar and three empty
// screens, and painting a frame of it at 2x offscreen.
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <QApplication>
#include <QImage>

using namespace vetra;

namespace {

struct Shell {
    TileContext ctx{true};
    TileRegistry registry{ctx, {}};
    RailHooks rail;
    PanelModel model{ctx, registry, rail};
    BarHooks hooks;
    Shell() {
        hooks.setClock(QStringLiteral("Mon 9:41"));
        hooks.setAgentsNeed(2);
        hooks.setSpaceHint(true);
    }
};

void BM_BuildPanel(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    for (auto _ : state) {
        PanelView view(shell.model, nullptr, shell.ctx, shell.registry, shell.hooks);
        view.resize(880, 392);
        benchmark::DoNotOptimize(&view);
    }
}
BENCHMARK(BM_BuildPanel)->Unit(benchmark::kMillisecond);

void BM_FirstFrame2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<PanelView>(shell.model, nullptr, shell.ctx, shell.registry, shell.hooks);
        view->resize(880, 392);
        QImage image(QSize(880, 392) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        state.ResumeTiming();
        view->render(&image, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FirstFrame2x)->Unit(benchmark::kMillisecond);

void BM_Repaint2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    PanelView view(shell.model, nullptr, shell.ctx, shell.registry, shell.hooks);
    view.resize(880, 392);
    bench::WidgetFrame frame(view);
    for (auto _ : state) frame.paint();
}
BENCHMARK(BM_Repaint2x)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
