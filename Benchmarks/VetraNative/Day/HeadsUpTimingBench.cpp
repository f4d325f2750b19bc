// When heads-ups fire against the wall clock, and what wakes the app when nothing is due.
//   heads-up lateness: eight meetings whose 10-minute lead falls 1 to 8 s from now; each
//     heads-up's delay past its lead (target: within 1 s, the worst of them reported).
//   idle wakes: the day service with nothing upcoming, the panel closed; every timer event the
//     process gets over 5 s is counted (target: none; the one midnight timer is armed for the
//     day's end).
#include "Support/BenchMain.h"
#include "Support/EventWait.h"
#include "Support/ListCalendarStore.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EdsEventReader.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Support/Clock.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <QTemporaryDir>

using namespace vetra;

namespace {


// Counts the timer events of the whole process, but for the one that ends the spell.
class TimerCount : public QObject {
public:
    QObject* own = nullptr;
    int timers = 0;
    bool eventFilter(QObject* to, QEvent* e) override {
        if (e->type() == QEvent::Timer && to != own) ++timers;
        return false;
    }
};


void BM_HeadsUpLateness(benchmark::State& state) {
    double worst = 0;
    int given = 0;
    for (auto _ : state) {
        bench::ListCalendarStore store;
        EdsEventReader reader(store);
        DayService::Deps d;
        d.reader = &reader;
        DayService day(d);
        const double now = Clock::now();
        for (int i = 1; i <= 8; ++i) {
            RawEvent e;
            e.id = EdsEventMap::refId({QStringLiteral("bench"), QStringLiteral("m%1").arg(i), QString()});
            e.title = QStringLiteral("Meeting %1").arg(i);
            const double start = now + 10 * 60000 + i * 1000;
            e.start = Gcal::iso(start);
            e.end = Gcal::iso(start + 1800000);
            store.held << e;
        }
        int seen = 0;
        QObject::connect(&day, &DayService::soon, &day, [&](const DayEvent& e, int lead, const std::function<void()>& shown) {
            const double due = e.startMs() - lead * 60000.0;
            worst = std::max(worst, Clock::now() - due);
            ++seen;
            shown(); // on the pill at once, as the open notch would show it
        });
        QCoro::waitFor(day.refresh(true));
        bench::waitUntil([&] { return seen == 8; }, 20000);
        given += seen;
    }
    state.counters["heads_ups"] = double(given);
    state.counters["worst_late_ms"] = worst;
}
BENCHMARK(BM_HeadsUpLateness)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IdleWakes(benchmark::State& state) {
    int timers = 0;
    bool headsUpTimer = true;
    double midnightInHours = 0;
    for (auto _ : state) {
        bench::ListCalendarStore store;
        EdsEventReader reader(store);
        DayService::Deps d;
        d.reader = &reader;
        d.panelOpen = [] { return false; };
        DayService day(d);
        day.start();
        QCoro::waitFor(day.refresh(true));
        headsUpTimer = day.headsUpArmedMs().has_value();
        midnightInHours = day.midnightArmedMs().value_or(0) / 3600000.0;
        TimerCount count;
        QCoreApplication::instance()->installEventFilter(&count);
        bench::waitUntil({}, 5000, &count.own);
        QCoreApplication::instance()->removeEventFilter(&count);
        timers = count.timers;
    }
    state.counters["timer_events_in_5s"] = timers;
    state.counters["heads_up_timer_armed"] = headsUpTimer ? 1 : 0;
    state.counters["midnight_in_h"] = midnightInHours;
}
BENCHMARK(BM_IdleWakes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    ::setenv("VETRA_DATA_DIR", data.path().toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    return vetra::bench::runBenchmarks(argc, argv);
}
