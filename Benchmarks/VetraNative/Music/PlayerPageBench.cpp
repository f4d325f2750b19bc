// The app's own player program over a fake video site on 127.0.0.1 (as root the web
// engine's sandbox must be off: QTWEBENGINE_DISABLE_SANDBOX=1 build/Benchmarks/PlayerPageBench).
//   ready after mount: from mount() to the page's player reporting ready (target: under 1.5 s).
//   gone after unmount: from unmount() to the last of the program's processes gone
//     (target: within 2 s).
#include "Support/FakeVideoSite.h"
#include "VetraNative/Panel/Tiles/Music/PlayerProcess.h"
#include "VetraNative/Platform/ProcFS.h"

#include "Support/OffscreenMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../Sources/VetraNative/pindle-player"); }

void spin(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

QSet<qint32> treeOf(qint64 root) {
    QSet<qint32> tree{qint32(root)};
    for (bool grew = true; grew;) {
        grew = false;
        for (qint32 pid : ProcFS::pids())
            if (const auto s = ProcFS::stat(pid); s && tree.contains(s->ppid) && !tree.contains(pid)) tree.insert(pid), grew = true;
    }
    return tree;
}

// Gone, or a zombie nobody reaped yet.
bool allGone(const QSet<qint32>& pids) {
    for (qint32 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        if (line.mid(line.lastIndexOf(')') + 2, 1) != "Z") return false;
    }
    return true;
}

double percentile(QList<double> v, int p) {
    if (v.isEmpty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, v.size() * p / 100)];
}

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
        spin([&] { return ready; }, 10000);
        if (!ready) return state.SkipWithError("the player never became ready");
        readyMs << double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const QSet<qint32> tree = treeOf(player.pid());
        QElapsedTimer g;
        g.start();
        player.unmount();
        spin([&] { return allGone(tree); }, 10000);
        goneMs << double(g.nsecsElapsed()) / 1e6;
    }
    state.counters["ready_p50_ms"] = percentile(readyMs, 50);
    state.counters["ready_max_ms"] = percentile(readyMs, 100);
    state.counters["gone_p50_ms"] = percentile(goneMs, 50);
    state.counters["gone_max_ms"] = percentile(goneMs, 100);
}
BENCHMARK(BM_ReadyAfterMountAndGoneAfterUnmount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

VETRA_OFFSCREEN_BENCHMARK_MAIN()
