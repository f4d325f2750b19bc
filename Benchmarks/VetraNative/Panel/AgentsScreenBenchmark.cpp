// Cost of the agents screen: painting the overview with 20 and 200 session cards at 2x
// offscreen (every card painted, as a scroll to the end would show them), rebuilding the
// row after a store change, and painting the detail page of one session.
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/Agents/AgentsScreen.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/Theme.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <QApplication>
#include <QImage>
#include <QScrollArea>

using namespace vetra;

namespace {

constexpr double now = 1'800'000'000'000;

struct Shell {
    TileContext ctx{true};
    TileRegistry registry{ctx, {}};
    RailHooks rail;
    PanelModel model{ctx, registry, rail};
};

QList<LiveSession> sessions(int n, int turn = 0) {
    QList<LiveSession> list = SessionStore::fakes(n, now);
    for (LiveSession& s : list)
        s.turns += turn;
    return list;
}

void BM_PaintOverview2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    const int n = int(state.range(0));
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    screen.setSessions(sessions(n));
    // The whole row, so every card paints once per frame.
    QWidget* row = screen.overview()->widget();
    QImage image(row->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    row->render(&image, {}, {}, QWidget::DrawChildren);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        row->render(&image, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cards"] = n;
}
BENCHMARK(BM_PaintOverview2x)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PaintVisibleRow2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    screen.setSessions(sessions(int(state.range(0))));
    QImage image(screen.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    screen.render(&image, {}, {}, QWidget::DrawChildren);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        screen.render(&image, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintVisibleRow2x)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RebuildRow(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    const int n = int(state.range(0));
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    const QList<LiveSession> a = sessions(n), b = sessions(n, 1);
    screen.setSessions(a);
    bool flip = false;
    for (auto _ : state) {
        screen.setSessions(flip ? a : b);
        flip = !flip;
    }
}
BENCHMARK(BM_RebuildRow)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PaintDetail2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    const QList<LiveSession> list = sessions(20);
    screen.setSessions(list);
    shell.model.setSelected(list[0].id);
    QImage image(screen.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    screen.render(&image, {}, {}, QWidget::DrawChildren);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        screen.render(&image, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintDetail2x)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
