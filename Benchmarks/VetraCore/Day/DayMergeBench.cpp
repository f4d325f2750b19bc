// The day's assembly step on a large day: merging 1,000 desktop events with 1,000 Google
// events (a quarter of them the same meetings), splitting the result into days, and ordering
// 500 to-dos. Target: all three under 5 ms.
#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Day/Gcal.h"

#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

const double kNow = 1'747'210'800'000; // 2025-05-14T08:20:00Z

struct BigDay {
    QList<DayEvent> desktop, google;
    QList<DayItem> items;
    Gcal::Window window = Gcal::dayWindow(kNow, QStringLiteral("Europe/Berlin"));
};

BigDay makeDay() {
    BigDay d;
    for (int i = 0; i < 1000; ++i) {
        const double start = kNow + (i % 96) * 3600000.0 + (i / 96) * 60000.0;
        DayEvent e;
        e.id = QStringLiteral("calendar:work/e%1").arg(i);
        e.title = QStringLiteral("Meeting  %1 with the team").arg(i);
        e.start = Gcal::iso(start);
        e.end = Gcal::iso(start + 1800000);
        e.allDay = i % 50 == 0;
        e.calendar = QStringLiteral("Work");
        e.sourceLabel = QStringLiteral("Desktop Calendar, Work");
        if (i % 3 == 0) e.uid = QStringLiteral("uid-%1@example.com").arg(i);
        d.desktop << e;
        DayEvent g = e;
        g.origin = DayEventOrigin::google;
        g.id = QStringLiteral("gcal:me:g%1").arg(i);
        if (i % 4 != 0) {
            // Three in four are other meetings; the rest are the same ones seen twice.
            g.title = QStringLiteral("Google only %1").arg(i);
            g.uid.reset();
        } else {
            g.title = g.title.toUpper();
        }
        d.google << g;
    }
    for (int i = 0; i < 500; ++i) {
        DayItem item;
        item.id = QStringLiteral("item%1").arg(i);
        item.title = QStringLiteral("To-do number %1").arg(499 - i);
        item.priority = DayPriority(i % 3);
        item.urgent = i % 17 == 0;
        if (i % 2 == 0)
            item.due = i % 4 == 0 ? Gcal::iso(kNow + i * 60000.0) : QStringLiteral("2025-05-%1T09:00:00").arg(10 + i % 9);
        d.items << item;
    }
    return d;
}

void BM_MergeSplitOrder(benchmark::State& state) {
    const BigDay day = makeDay();
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    qint64 kept = 0;
    for (auto _ : state) {
        // As the gathering does: the sources' lists are its own, moved into the day. Making
        // this iteration's own copies is not part of the measure.
        state.PauseTiming();
        QList<DayEvent> desktop = day.desktop, google = day.google;
        desktop.detach();
        google.detach();
        state.ResumeTiming();
        auto merged = Gcal::mergeEvents(std::move(desktop), std::move(google));
        kept = merged.events.size();
        const auto split = Gcal::splitDays(std::move(merged.events), day.window);
        const auto ordered = DayRules::orderItems(day.items, cal);
        benchmark::DoNotOptimize(split.today.size() + ordered.size());
    }
    state.counters["events_in"] = double(day.desktop.size() + day.google.size());
    state.counters["events_kept"] = double(kept);
    state.counters["items"] = double(day.items.size());
}
BENCHMARK(BM_MergeSplitOrder)->Unit(benchmark::kMillisecond);

void BM_MergeOnly(benchmark::State& state) {
    const BigDay day = makeDay();
    for (auto _ : state) benchmark::DoNotOptimize(Gcal::mergeEvents(day.desktop, day.google).events.size());
}
BENCHMARK(BM_MergeOnly)->Unit(benchmark::kMillisecond);

void BM_OrderItemsOnly(benchmark::State& state) {
    const BigDay day = makeDay();
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    for (auto _ : state) benchmark::DoNotOptimize(DayRules::orderItems(day.items, cal).size());
}
BENCHMARK(BM_OrderItemsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
