// A 4-day read of the desktop calendar from Evolution Data Server: 1,050 events over the four
// days and 300 open to-dos, as the day service reads them on every refresh, warm (the store
// already connected). Meanwhile a 1 ms timer on the GUI thread measures the longest stall.
// Targets: the read under 50 ms warm, no GUI-thread stall over 5 ms.
//
// Needs the service: run it as
//   Tests/Tools/with-eds.sh build/Benchmarks/EdsReadBench
#include "Support/BenchMain.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Platform/EdsCalendarStore.h"

#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraCore/Support/SerialQueue.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

using namespace vetra;

namespace {

template <class T> T awaitEds(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

EdsCalendarStore& store() {
    static EdsCalendarStore* s = [] {
        auto* made = new EdsCalendarStore();
        if (awaitEds(made->status()) != 3) return made;
        // Fill the personal calendar and task list once: 1,050 events across four days, 300 to-dos.
        const LocalCal cal = LocalCal::current();
        const double midnight = cal.startOfDay(Clock::now());
        if (awaitEds(made->events(midnight, cal.addDays(midnight, 4))).size() < 1050) {
            for (int i = 0; i < 1050; ++i) {
                const double start = midnight + (i % 4) * 86400000.0 + 7 * 3600000.0 + (i / 4) * 180000.0;
                awaitEds(made->addEvent({QStringLiteral("Meeting %1").arg(i), start, 30}));
            }
            for (int i = 0; i < 300; ++i)
                awaitEds(made->addTodo({QStringLiteral("To-do %1").arg(i),
                                        i % 3 == 0 ? std::optional<double>() : std::optional<double>(midnight + i * 600000.0),
                                        i % 2 == 0, std::nullopt}));
        }
        return made;
    }();
    return *s;
}

void BM_FourDayRead(benchmark::State& state) {
    EdsCalendarStore& s = store();
    if (awaitEds(s.status()) != 3) {
        state.SkipWithError("Evolution Data Server is not there: run under Tests/Tools/with-eds.sh");
        return;
    }
    EdsEventReader reader(s);
    SerialQueue queue(QStringLiteral("bench.map"));
    const std::function<void(std::function<void()>)> post = [&queue](std::function<void()> block) {
        queue.async(std::move(block));
    };
    // A tick every millisecond on the GUI thread; the longest gap is the worst stall. On a
    // loaded machine the wall-clock gap also holds time the thread waited to be scheduled, so
    // the thread's own CPU time between ticks is kept too: that is the work that held it.
    QElapsedTimer sinceTick;
    double worst = 0, worstBusy = 0, lastCpu = 0;
    const auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        worst = std::max(worst, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        const double cpu = threadCpuMs();
        worstBusy = std::max(worstBusy, cpu - lastCpu);
        lastCpu = cpu;
    });
    qsizetype events = 0, todos = 0;
    EdsEventMap::mapEvents(awaitEds(reader.eventsFor(4))); // warm: the store connected, the patterns compiled
    for (auto _ : state) {
        sinceTick.start();
        lastCpu = threadCpuMs();
        ticker.start(1);
        const QList<RawEvent> read = awaitEds(reader.eventsFor(4));
        const QList<StoreTodo> open = awaitEds(reader.incompleteReminders(std::nullopt, std::nullopt));
        // As the day service does: the mapping on a queue of its own.
        const auto mapped = *awaitEds(awaitPosted<QList<DayEvent>>(post, [read] { return EdsEventMap::mapEvents(read); }));
        // One more tick, so the mapping on this thread is measured too.
        const int seen = ticks;
        while (ticks == seen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        events = mapped.size();
        todos = open.size();
    }
    state.counters["events"] = double(events);
    state.counters["todos"] = double(todos);
    state.counters["worst_gui_stall_ms"] = worst;
    state.counters["worst_gui_busy_ms"] = worstBusy;
}
BENCHMARK(BM_FourDayRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EventsOnly(benchmark::State& state) {
    EdsCalendarStore& s = store();
    EdsEventReader reader(s);
    for (auto _ : state) benchmark::DoNotOptimize(awaitEds(reader.eventsFor(4)).size());
}
BENCHMARK(BM_EventsOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MapOnly(benchmark::State& state) {
    EdsCalendarStore& s = store();
    EdsEventReader reader(s);
    const QList<RawEvent> read = awaitEds(reader.eventsFor(4));
    for (auto _ : state) benchmark::DoNotOptimize(EdsEventMap::mapEvents(read).size());
}
BENCHMARK(BM_MapOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TodosOnly(benchmark::State& state) {
    EdsCalendarStore& s = store();
    EdsEventReader reader(s);
    for (auto _ : state) benchmark::DoNotOptimize(awaitEds(reader.incompleteReminders(std::nullopt, std::nullopt)).size());
}
BENCHMARK(BM_TodosOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

VETRA_CORE_BENCHMARK_MAIN()
