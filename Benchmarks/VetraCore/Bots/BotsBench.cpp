// The costs the bots feature pays again and again: a pass over the companion store when
// nothing changed (50 bots, 200 store files; "fileReads" must stay 0), a whole snapshot of
// the bots service over that store and a bridge file of 50 rows, and the three-way merge of
// a bridge file of about 1 MB (50 rows, 2,000 outbox items) with edits on both sides, alone
// and with the parse and the write around it.

#include "VetraCore/Bots/BotsBridgeFile.h"
#include "VetraCore/Bots/BotsService.h"
#include "VetraCore/Bots/GrokTranscripts.h"
#include "VetraCore/Support/Clock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vetra;

namespace {

const double kBenchNow = 1'741'608'000'000; // 2025-03-10T12:00:00Z

// A store file's name, as the companion app writes them.
QString benchName(const QString& key) {
    return GrokTranscripts::b32encodeStem(key) + QStringLiteral(".blob");
}

void benchWrite(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// 50 transcripts of 40 entries, a roster of the 50 bots, 149 other files: 200 in all.
struct BenchStore {
    QTemporaryDir dir;
    QString home = QDir(dir.path()).canonicalPath();
    QString app = home + QStringLiteral("/Grok Bot");
    QString store = GrokScanner::storeFolder(app);
    QString bridge = home + QStringLiteral("/vetra/bots-bridge.json");
    QStringList ids;

    BenchStore() {
        QDir().mkpath(store);
        QDir().mkpath(QFileInfo(bridge).path());
        JSONArray roster, rows;
        for (int b = 0; b < 50; ++b) {
            const QString id = QStringLiteral("agent-%1").arg(b);
            ids.append(id);
            JSONArray entries;
            for (int e = 0; e < 40; ++e)
                entries.append(JSONValue(
                    JSONObject{{QStringLiteral("kind"), JSONValue("message")},
                               {QStringLiteral("role"), JSONValue(e % 2 ? "assistant" : "user")},
                               {QStringLiteral("content"), JSONValue(QString(120, u'x'))},
                               {QStringLiteral("timestampMs"), JSONValue(kBenchNow - (60 - e) * 60'000.0)}}));
            const JSONValue doc(
                JSONObject{{QStringLiteral("value"),
                            JSONValue(JSONObject{{QStringLiteral("entries"), JSONValue(entries)}})}});
            benchWrite(store + u'/' + benchName(QStringLiteral("ws.transcript.replicas.") + id),
                       *doc.write());
            roster.append(JSONValue(
                JSONObject{{QStringLiteral("id"), JSONValue(id)}, {QStringLiteral("name"), JSONValue(id)}}));
            rows.append(
                JSONValue(JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("b%1").arg(b))},
                                     {QStringLiteral("agentId"), JSONValue(id)},
                                     {QStringLiteral("name"), JSONValue(QStringLiteral("Bot %1").arg(b))}}));
        }
        const JSONValue rosterDoc(JSONObject{
            {QStringLiteral("value"), JSONValue(JSONObject{{QStringLiteral("rows"), JSONValue(roster)}})}});
        benchWrite(store + u'/' + benchName(QStringLiteral("app.roster.last-roster")), *rosterDoc.write());
        for (int o = 0; o < 149; ++o)
            benchWrite(store + u'/' + benchName(QStringLiteral("ws.settings.%1").arg(o)), "{}");
        benchWrite(bridge, BotsBridgeFile::serialise(BotsBridge(JSDate::iso(kBenchNow), rows, {})));
    }
};

void BM_UnchangedStorePass(benchmark::State& state) {
    BenchStore s;
    GrokScanner scanner(s.store);
    scanner.readAll(s.ids, kBenchNow); // fills the caches
    int reads = 0;
    for (auto _ : state) {
        auto pass = scanner.readAll(s.ids, kBenchNow);
        benchmark::DoNotOptimize(pass);
        reads += scanner.lastReads();
    }
    if (reads != 0) state.SkipWithError("an unchanged pass read a file");
    state.counters["fileReads"] = reads;
    state.counters["files"] = QDir(s.store).entryList(QDir::Files).size();
}
BENCHMARK(BM_UnchangedStorePass)->Unit(benchmark::kMillisecond);

void BM_UnchangedSnapshot(benchmark::State& state) {
    BenchStore s;
    BotsService::Env env = BotsService::Env::live(
        s.home, s.home, s.app, [path = s.bridge] { return std::optional<QString>(path); },
        [](QString) -> QCoro::Task<bool> { co_return false; }, [] { return kBenchNow; });
    BotsService service(GrokScanner(s.store), env, QStringLiteral("bench.bots"));
    auto warm = service.snapshot();
    QCoro::waitFor(std::move(warm));
    for (auto _ : state) {
        auto pending = service.snapshot();
        auto snap = QCoro::waitFor(std::move(pending));
        benchmark::DoNotOptimize(snap);
    }
}
BENCHMARK(BM_UnchangedSnapshot)->Unit(benchmark::kMillisecond);

// A bridge document of about 1 MB, and both sides' edits of it.
struct BenchBridge {
    BotsBridge base, ours, theirs;
    qsizetype bytes = 0;

    BenchBridge() {
        JSONArray bots, outbox;
        for (int b = 0; b < 50; ++b)
            bots.append(
                JSONValue(JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("b%1").arg(b))},
                                     {QStringLiteral("name"), JSONValue(QStringLiteral("Bot %1").arg(b))},
                                     {QStringLiteral("unread"), JSONValue(3)},
                                     {QStringLiteral("statusLabel"), JSONValue("working")},
                                     {QStringLiteral("lastMessage"), JSONValue(QString(400, u'm'))},
                                     {QStringLiteral("updatedAt"), JSONValue("2025-03-10T11:00:00.000Z")}}));
        for (int o = 0; o < 2000; ++o)
            outbox.append(
                JSONValue(JSONObject{{QStringLiteral("id"), JSONValue(QStringLiteral("out-%1").arg(o))},
                                     {QStringLiteral("botId"), JSONValue(QStringLiteral("b%1").arg(o % 50))},
                                     {QStringLiteral("text"), JSONValue(QString(400, u't'))},
                                     {QStringLiteral("createdAt"), JSONValue("2025-03-10T10:00:00.000Z")},
                                     {QStringLiteral("updatedAt"), JSONValue("2025-03-10T10:00:00.000Z")},
                                     {QStringLiteral("delivered"), JSONValue(o < 1900)}}));
        base = BotsBridge(QStringLiteral("2025-03-10T11:00:00.000Z"), bots, outbox);
        bytes = BotsBridgeFile::serialise(base).size();
        ours = base;
        JSONArray ourBots = ours.bots(), ourOut = ours.outbox();
        JSONObject row = ourBots[7].members();
        row.insert(QStringLiteral("unread"), JSONValue(0));
        row.insert(QStringLiteral("updatedAt"), JSONValue("2025-03-10T12:00:00.000Z"));
        ourBots[7] = JSONValue(row);
        ourOut.append(JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("out-new")},
                                           {QStringLiteral("delivered"), JSONValue(false)}}));
        ours.setBots(ourBots);
        ours.setOutbox(ourOut);
        theirs = base;
        JSONArray theirOut = theirs.outbox(), theirBots = theirs.bots();
        for (int o = 1900; o < 1950; ++o) {
            JSONObject item = theirOut[o].members();
            item.insert(QStringLiteral("delivered"), JSONValue(true));
            theirOut[o] = JSONValue(item);
        }
        JSONObject other = theirBots[9].members();
        other.insert(QStringLiteral("statusLabel"), JSONValue("reviewing"));
        theirBots[9] = JSONValue(other);
        theirs.setOutbox(theirOut);
        theirs.setBots(theirBots);
    }
};

void BM_MergeOneMegabyte(benchmark::State& state) {
    const BenchBridge b;
    for (auto _ : state) {
        BotsBridge merged = BotsBridgeRules::mergeBridge(b.base, b.ours, b.theirs);
        benchmark::DoNotOptimize(merged);
    }
    state.counters["fileBytes"] = double(b.bytes);
}
BENCHMARK(BM_MergeOneMegabyte)->Unit(benchmark::kMillisecond);

void BM_ParseMergeWriteOneMegabyte(benchmark::State& state) {
    const BenchBridge b;
    const QByteArray theirText = BotsBridgeFile::serialise(b.theirs);
    for (auto _ : state) {
        const BridgeRead read = BotsBridgeRules::parseBridge(QString::fromUtf8(theirText));
        BotsBridge merged = BotsBridgeRules::mergeBridge(b.base, b.ours, read.asOk()->bridge);
        QByteArray out = BotsBridgeFile::serialise(merged);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ParseMergeWriteOneMegabyte)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
