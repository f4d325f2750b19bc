// The time engine against the real wall clock.
//   due lateness: 200 timer deadlines, each loaded from "time.json" a moment ahead; how long
//     after its deadline each check ran (target: p99 within 25 ms).
//   idle arming: with nothing due no timer is armed; with an alarm days away the timer wakes
//     after at most 30 minutes (target: at most 1,800,000 ms).
//   wheel writes: 60 focus-length actions a second for 3 s; file writes a second
//     (target: at most 4).
#include "Support/BenchMain.h"
#include "Support/EventWait.h"
#include "VetraNative/Time/TimeEngine.h"

#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Support/Clock.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

using namespace vetra;

namespace {


void BM_DueLateness(benchmark::State& state) {
    QList<double> late;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("time.json"));
        for (int i = 0; i < 200; ++i) {
            const double due = Clock::now() + 20 + (i % 7) * 3;
            writeFileAtomically(file, QByteArrayLiteral(R"({"timer":{"durationMs":60000,"leftMs":60000,"endsAt":)") +
                                          QByteArray::number(due, 'f', 0) + "}}");
            TimeEngine::Deps d;
            d.file = file;
            d.write = [](const QString&, const QByteArray&) { return true; };
            TimeEngine engine(std::move(d));
            std::optional<double> firedAt;
            engine.addFiredListener([&](const Fired& f) { firedAt = Clock::now() - f.at; });
            engine.check();
            bench::waitUntil([&] { return firedAt.has_value(); }, 2000);
            if (firedAt) late << *firedAt;
        }
    }
    std::sort(late.begin(), late.end());
    state.counters["deadlines"] = double(late.size());
    state.counters["p50_late_ms"] = late.isEmpty() ? -1 : late[late.size() / 2];
    state.counters["p99_late_ms"] = late.isEmpty() ? -1 : late[std::min<qsizetype>(late.size() - 1, late.size() * 99 / 100)];
    state.counters["max_late_ms"] = late.isEmpty() ? -1 : late.last();
}
BENCHMARK(BM_DueLateness)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IdleArming(benchmark::State& state) {
    double idleArmed = 0, alarmWakeMs = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        TimeEngine::Deps d;
        d.file = dir.filePath(QStringLiteral("time.json"));
        TimeEngine engine(std::move(d));
        engine.check();
        idleArmed = engine.armedAt() ? 1 : 0;
        const auto p = LocalCal::current().parts(Clock::now() + 3 * 86400000.0);
        engine.act(TimeAction::alarmAdd(p.hour, p.minute, {}, {p.weekday}));
        alarmWakeMs = *engine.armedAt() - Clock::now();
    }
    state.counters["armed_with_nothing_due"] = idleArmed;
    state.counters["wake_in_ms_alarm_3_days_away"] = alarmWakeMs;
}
BENCHMARK(BM_IdleArming)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WheelWrites(benchmark::State& state) {
    int writes = 0, actions = 0;
    double seconds = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        TimeEngine::Deps d;
        d.file = dir.filePath(QStringLiteral("time.json"));
        TimeEngine engine(std::move(d));
        QElapsedTimer t;
        t.start();
        int step = 0;
        QTimer wheel;
        QObject::connect(&wheel, &QTimer::timeout, [&] {
            engine.act(TimeAction::focusPreset(TimeTool::focusStepped(25 + (step % 20) * 5, (step % 2) ? 1 : -1),
                                               FocusState::Phase::focus));
            ++step;
        });
        wheel.start(1000 / 60);
        bench::waitUntil([&] { return t.elapsed() >= 3000; }, 4000);
        wheel.stop();
        seconds = t.elapsed() / 1000.0;
        writes = engine.writes();
        actions = step;
    }
    state.counters["actions"] = actions;
    state.counters["writes_per_s"] = writes / seconds;
}
BENCHMARK(BM_WheelWrites)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

VETRA_CORE_BENCHMARK_MAIN()
