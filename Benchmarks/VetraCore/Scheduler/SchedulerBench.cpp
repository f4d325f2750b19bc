// The scheduler's two searches: the next minute a cron text matches, in Berlin and
// Auckland (across their daylight-saving changes, and the worst case of a date 400 days
// out), and a day plan that runs the planner's full 2,000 passes. Targets: a next cron time
// under 1 ms; the 2,000-pass plan under 5 ms.
#include "VetraCore/Scheduler/Planner.h"
#include "VetraCore/Scheduler/TriggerBook.h"

#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

const LocalCal kBerlin(QByteArrayLiteral("Europe/Berlin"));
const LocalCal kAuckland(QByteArrayLiteral("Pacific/Auckland"));

void nextCron(benchmark::State& state, const char* cron, const LocalCal& cal, double after) {
    const QString text = QString::fromUtf8(cron);
    for (auto _ : state) {
        // The cron text is read anew for every search, as the trigger book does.
        const auto spec = CronSpec::parse(text);
        benchmark::DoNotOptimize(spec->next(after, cal));
    }
}

void BM_CronWeekdayMorning(benchmark::State& s) { nextCron(s, "0 9 * * 1-5", kBerlin, kBerlin.make(2025, 2, 28, 9, 30, 0)); }
void BM_CronAcrossBerlinSpring(benchmark::State& s) { nextCron(s, "30 2 * * *", kBerlin, kBerlin.make(2025, 2, 29, 3, 0, 0)); }
void BM_CronAcrossAucklandAutumn(benchmark::State& s) {
    nextCron(s, "*/15 9-17 * * 1-5", kAuckland, kAuckland.make(2025, 3, 4, 17, 50, 0));
}
// A day that comes once in four years, searched from well before: the whole 400-day window.
void BM_CronLeapDayWindow(benchmark::State& s) { nextCron(s, "0 0 29 2 *", kBerlin, kBerlin.make(2025, 0, 1, 0, 0, 0)); }

void BM_PlanOf2000Passes(benchmark::State& state) {
    PlanInput in;
    in.date = QStringLiteral("2025-03-12");
    in.prefs = PlanPreferences::desktop();
    in.prefs.dayStart = QStringLiteral("00:00");
    in.prefs.dayEnd = QStringLiteral("47:59"); // rolls into the next day: two days of room
    in.prefs.focusBlockMin = 1;
    in.prefs.breakMin = 0;
    for (int i = 0; i < 40; ++i)
        in.tasks.append(PlanTask{QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i), 60,
                                 i % 3 == 0 ? DayPriority::p0 : DayPriority::p1,
                                 i % 4 == 0 ? std::optional<QString>(JSDate::iso(kBerlin.make(2025, 2, 13, 12, 0, 0))) : std::nullopt,
                                 i > 0 && i % 5 == 0 ? std::optional<QStringList>(QStringList{QStringLiteral("t%1").arg(i - 1)}) : std::nullopt});
    for (int h = 1; h < 40; h += 3)
        in.busy.append(BusyBlock{JSDate::iso(kBerlin.make(2025, 2, 12, h, 10, 0)), JSDate::iso(kBerlin.make(2025, 2, 12, h, 40, 0)),
                                 QStringLiteral("Meeting")});
    qsizetype blocks = 0;
    for (auto _ : state) {
        const auto plan = Planner::plan(in, kBerlin);
        blocks = plan.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["blocks"] = double(blocks);
}

} // namespace

BENCHMARK(BM_CronWeekdayMorning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CronAcrossBerlinSpring)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CronAcrossAucklandAutumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CronLeapDayWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlanOf2000Passes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
