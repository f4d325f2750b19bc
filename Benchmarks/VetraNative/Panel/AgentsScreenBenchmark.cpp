// Cost of the agents screen: painting the overview with 20 and 200 session cards at 2x
// offscreen (every card painted, as a scroll to the end would show them), the visible row
// as it stands and in the frame after a store change, rebuilding the row after a store
// change (also one where every mood changes in the open panel), and painting the detail
// page of one session.
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentsScreen.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/OffscreenMain.h"
#include "Support/WidgetFrame.h"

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
    bench::WidgetFrame frame(*row);
    for (auto _ : state) frame.paint();
    state.counters["cards"] = n;
}
BENCHMARK(BM_PaintOverview2x)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PaintVisibleRow2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    screen.setSessions(sessions(int(state.range(0))));
    bench::WidgetFrame frame(screen);
    for (auto _ : state) frame.paint();
}
BENCHMARK(BM_PaintVisibleRow2x)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The frame after a store change: every card has new figures, so none can reuse its
// picture and each is drawn afresh.
void BM_PaintVisibleRowAfterChange2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    const QList<LiveSession> a = sessions(int(state.range(0))), b = sessions(int(state.range(0)), 1);
    screen.setSessions(a);
    bench::WidgetFrame frame(screen);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        screen.setSessions(flip ? a : b);
        flip = !flip;
        state.ResumeTiming();
        frame.paint();
    }
}
BENCHMARK(BM_PaintVisibleRowAfterChange2x)->Arg(200)->Unit(benchmark::kMillisecond);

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
// A store change in the open panel where every session's mood changes: the cards in
// sight swap their faces (a new face and its stage each, fading in), the rest change in
// place. Between rounds the swaps are run to their end.
void BM_RebuildRowNewMoods(benchmark::State& state) {
    Theme::registerFonts();
    double media = 1000;
    FrameClock::shared().setTimeSource([&] { return media; });
    Shell shell;
    shell.ctx.setPanelOpen(true);
    shell.model.request(PanelEntry::toggle, PanelScreen::agents);
    const int n = int(state.range(0));
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    screen.show();
    const QList<LiveSession> a = sessions(n);
    QList<LiveSession> b = a;
    for (LiveSession& s : b) {
        s.activity = s.activity == LiveActivity::thinking ? LiveActivity::idle : LiveActivity::thinking;
        s.waitingFor.reset();
    }
    screen.setSessions(a);
    bool flip = false;
    for (auto _ : state) {
        screen.setSessions(flip ? a : b);
        flip = !flip;
        state.PauseTiming();
        media += 3;
        FrameClock::shared().tick();
        // What the event loop does between two store changes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    FrameClock::shared().setTimeSource({});
}
BENCHMARK(BM_RebuildRowNewMoods)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PaintDetail2x(benchmark::State& state) {
    Theme::registerFonts();
    Shell shell;
    AgentsScreen screen(shell.model, nullptr, nullptr, shell.ctx, [] { return now; });
    screen.resize(880, 352);
    const QList<LiveSession> list = sessions(20);
    screen.setSessions(list);
    shell.model.setSelected(list[0].id);
    bench::WidgetFrame frame(screen);
    for (auto _ : state) frame.paint();
}
BENCHMARK(BM_PaintDetail2x)->Unit(benchmark::kMillisecond);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
