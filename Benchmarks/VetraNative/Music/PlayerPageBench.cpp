// The app's own player program over a fake video site on 127.0.0.1 (as root the web
// engine's sandbox must be off: QTWEBENGINE_DISABLE_SANDBOX=1 build/Benchmarks/PlayerPageBench).
//   ready after mount: from mount() to the page's player reporting ready (target: under 1.5 s).
//   gone after unmount: from unmount() to the last of the program's processes gone
//     (target: within 2 s).
#include "Support/FakeVideoSite.h"
#include "Support/OffscreenMain.h"
#include "Support/ProcessTree.h"
#include "Support/Samples.h"
#include "VetraNative/Music/PlayerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../Sources/VetraNative/pindle-player"); }

void BM_ReadyAfterMountAndGoneAfterUnmount(benchmark::State& state) {
    vetra::test::FakeVideoSite site;
    PlayerProcess player({program(), {QStringLiteral("--origin"), site.origin()}});
    bool ready = false;
    player.callbacks.ready = [&ready] { ready = true; };
    QList<double> readyMs, goneMs;
    for (auto _ : state) {
        ready = false;
        QElapsedTimer t;
        t.start();
        player.mount();
        bench::spinUntil([&] { return ready; }, 10000);
        if (!ready) return state.SkipWithError("the player never became ready");
        readyMs << double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const QSet<qint32> tree = vetra::test::processTree(player.pid());
        QElapsedTimer g;
        g.start();
        player.unmount();
        bench::spinUntil([&] { return vetra::test::allGone(tree); }, 10000);
        goneMs << double(g.nsecsElapsed()) / 1e6;
    }
    state.counters["ready_p50_ms"] = bench::percentile(readyMs, 50);
    state.counters["ready_max_ms"] = bench::percentile(readyMs, 100);
    state.counters["gone_p50_ms"] = bench::percentile(goneMs, 50);
    state.counters["gone_max_ms"] = bench::percentile(goneMs, 100);
}
BENCHMARK(BM_ReadyAfterMountAndGoneAfterUnmount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
