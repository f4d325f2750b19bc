// Cost of the store's everyday work over a file of realistic size: about 150 keys (settings,
// small records and lists, ~30 KB of text). Reads come from memory; every write serialises
// the whole object and replaces the file atomically (with fsync), so a write's time is
// mostly the disk's.
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Store/VetraStore.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

using namespace vetra;

namespace {

JSONObject sampleObject() {
    JSONObject o;
    for (int i = 0; i < 100; ++i)
        o.insert(QStringLiteral("setting.%1").arg(i), i % 3 == 0 ? JSONValue(true) : JSONValue(i * 1.5));
    for (int i = 0; i < 40; ++i) {
        JSONArray rows;
        for (int r = 0; r < 5; ++r)
            rows.append(
                JSONValue::object({{"id", QStringLiteral("row-%1-%2").arg(i).arg(r)},
                                   {"title", QStringLiteral("A small record with a title / path %1").arg(r)},
                                   {"at", 1797496200000.0 + r},
                                   {"done", r % 2 == 0}}));
        o.insert(QStringLiteral("records.%1").arg(i), rows);
    }
    o.insert("theme", "dark");
    o.insert("voiceOn", false);
    return o;
}

void BM_WriteStoreText(benchmark::State& state) {
    const JSONValue v(sampleObject());
    qint64 bytes = 0;
    for (auto _ : state) {
        auto text = v.write(JSONWriteOptions::store());
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_WriteStoreText);

void BM_ParseStoreText(benchmark::State& state) {
    const QByteArray text = *JSONValue(sampleObject()).write(JSONWriteOptions::store());
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONValue::parse(text));
}
BENCHMARK(BM_ParseStoreText);

// One setting read: lock, look-up in the cached object, copy of the value.
void BM_StoreKeyRead(benchmark::State& state) {
    QTemporaryDir dir;
    VetraStore store(dir.path());
    store.write(sampleObject());
    const QString key = QStringLiteral("voiceOn");
    for (auto _ : state)
        benchmark::DoNotOptimize(store[key]);
}
BENCHMARK(BM_StoreKeyRead);

// One setting change: merge, serialise everything, atomic replace with fsync, notify.
void BM_StoreKeyWrite(benchmark::State& state) {
    QTemporaryDir dir;
    VetraStore store(dir.path());
    store.write(sampleObject());
    auto sub = store.onWrite([](const JSONObject&) {});
    bool on = false;
    for (auto _ : state)
        store.write({{QStringLiteral("voiceOn"), on = !on}});
}
BENCHMARK(BM_StoreKeyWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
