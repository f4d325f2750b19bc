// Costs of the text, clock and regular-expression helpers that the transcript readers and
// rules call per line.
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <benchmark/benchmark.h>

using namespace vetra;

static void ParseIsoZoned(benchmark::State& state) {
    const QString text = QStringLiteral("2024-09-05T14:07:00.123Z");
    for (auto _ : state)
        benchmark::DoNotOptimize(Clock::parseISO(text));
}
BENCHMARK(ParseIsoZoned);

static void ParseIsoLocalCurrentZone(benchmark::State& state) {
    const QString text = QStringLiteral("2024-09-05T14:07:00");
    for (auto _ : state)
        benchmark::DoNotOptimize(Clock::parseISO(text));
}
BENCHMARK(ParseIsoLocalCurrentZone);

static void LocalCalParts(benchmark::State& state) {
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    double t = 1725545220000.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cal.parts(t += 1000));
}
BENCHMARK(LocalCalParts);

static void SquashLongText(benchmark::State& state) {
    const QString text = QStringLiteral("  some   words\tand\nlines  ").repeated(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::squash(text, 120));
}
BENCHMARK(SquashLongText);

static void RegexAllMatches(benchmark::State& state) {
    static const JSRe link(QStringLiteral("https?://[^\\s]+"), QStringLiteral("i"));
    const QString text = QStringLiteral("see https://meet.google.com/abc-defg-hij and notes ").repeated(50);
    for (auto _ : state)
        benchmark::DoNotOptimize(link.matches(text));
}
BENCHMARK(RegexAllMatches);

BENCHMARK_MAIN();
