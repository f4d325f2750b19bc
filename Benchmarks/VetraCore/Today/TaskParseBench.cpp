// Parsing one task phrase cut to its 240 UTF-16 units (target: under 100 µs), and a short one.
#include "VetraCore/Today/TaskParse.h"

#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

const LocalCal kCal(QByteArrayLiteral("Europe/Berlin"));
const double kNow = kCal.make(2026, 11, 16, 10, 0, 0);

QString longPhrase() {
    QString p = QStringLiteral("call the plumber about the kitchen tap tomorrow at 6:30pm #home #errands !! every monday ");
    while (p.size() < 260) p += QStringLiteral("and bring the spare washers from the shed on 3 march ");
    return p.left(260);
}

void BM_ParseLongPhrase(benchmark::State& state) {
    const QString phrase = longPhrase();
    for (auto _ : state) benchmark::DoNotOptimize(TaskParse::parse(phrase, kNow, kCal));
    state.counters["units"] = double(std::min<qsizetype>(phrase.size(), TaskParse::maxPhrase));
}
BENCHMARK(BM_ParseLongPhrase)->Unit(benchmark::kMicrosecond);

void BM_ParseShortPhrase(benchmark::State& state) {
    const QString phrase = QStringLiteral("pay rent friday 9am #bills");
    for (auto _ : state) benchmark::DoNotOptimize(TaskParse::parse(phrase, kNow, kCal));
}
BENCHMARK(BM_ParseShortPhrase)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
