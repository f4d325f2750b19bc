// The short argument of a transcript tool call whose input holds many keys, none of them
// with text, so every key is ordered by the record and looked up. Two sizes: doubling the
// keys should about double the time.

#include "VetraCore/Sessions/TranscriptState.h"

#include <benchmark/benchmark.h>
#include <QByteArray>

using namespace vetra;

namespace {

void BM_ToolArgumentManyKeys(benchmark::State& state) {
    QByteArray raw = R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"mcp__x","input":{)";
    for (int i = 0; i < state.range(0); ++i)
        raw += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":\" \"";
    raw += "}}]}}";
    RowDoc doc;
    if (!doc.parse(raw)) {
        state.SkipWithError("the record did not read");
        return;
    }
    const RowValue input = doc.root()["message"]["content"].at(0)["input"];
    for (auto _ : state) {
        QString argument = Transcript::toolArgument(QStringLiteral("mcp__x"), input, doc.bytes());
        if (argument != QLatin1String("mcp__x")) state.SkipWithError("unexpected argument");
        benchmark::DoNotOptimize(argument);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
}
BENCHMARK(BM_ToolArgumentManyKeys)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
