// One keystroke of the Clocks tile's city search: the whole table and the system's zones,
// ranked and cut to eight. The budget is 2 ms a keystroke.
#include "VetraCore/Clocks/WorldClocks.h"

#include <benchmark/benchmark.h>
#include <QTimeZone>

using namespace vetra;

namespace {

QStringList zones() {
    QStringList out;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        out.append(QString::fromUtf8(id));
    return out;
}

void CitySearchKeystroke(benchmark::State& state) {
    static const QStringList all = zones();
    const QStringList queries{"s", "sa", "san", "san f", "new york", "köln", "zzz"};
    WorldCities::all(); // parsed once per process, before timing
    qsizetype i = 0;
    for (auto _ : state) {
        auto found = WorldCities::search(queries[i++ % queries.size()], 8, WorldCities::all(), all);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(CitySearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
