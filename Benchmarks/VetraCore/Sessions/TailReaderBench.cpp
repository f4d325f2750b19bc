// Folds a large synthetic Claude Code transcript through the tail reader. Reports bytes per
// second on one core: a whole read from the start, and reads of what was appended to an
// already-read file (whose cost should follow the appended bytes, not the file's size).

#include "VetraCore/Sessions/TailReader.h"

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

using namespace vetra;

namespace {

QByteArray stamp(int n) {
    const int s = n % 60, m = (n / 60) % 60, h = (n / 3600) % 24;
    return QByteArray("2025-10-14T") + QByteArray::number(h).rightJustified(2, '0') + ":" +
           QByteArray::number(m).rightJustified(2, '0') + ":" + QByteArray::number(s).rightJustified(2, '0') +
           ".123Z";
}

// One turn of a realistic session: prompt, reply with usage, a tool call, a large tool
// result, a closing reply and the turn's end.
QByteArray turn(int n) {
    const QByteArray common =
        R"("parentUuid":"p","isSidechain":false,"userType":"external","cwd":"/home/dana/src/shop",)"
        R"("sessionId":"3f0c9a52-1d7e-4b8e-9a61-0c2d4e5f6a7b","version":"2.0.14","gitBranch":"main",)";
    const QByteArray id = QByteArray::number(n);
    QByteArray fileBody;
    for (int i = 0; i < 80; ++i) {
        fileBody += "    " + QByteArray::number(i) + "\\tconst value" + QByteArray::number(i) +
                    " = await page.locator('#field-" + QByteArray::number(i) + "').inputValue();\\n";
    }
    QByteArray out;
    out += "{" + common +
           R"("type":"user","message":{"role":"user","content":"Please make the checkout test )" + id +
           R"( wait for the cart to settle before it submits"},"uuid":"u-)" + id + R"(","timestamp":")" +
           stamp(n) + "\"}\n";
    out +=
        "{" + common + R"("message":{"id":"msg_)" + id +
        R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[{"type":"text","text":"I'll read the test plan and the cart helper first, then adjust the waits so the submit only happens once the totals are stable."}],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1200,"cache_creation_input_tokens":300,"cache_read_input_tokens":9000,"output_tokens":40,"service_tier":"standard"}},"requestId":"req_)" +
        id + R"(","type":"assistant","uuid":"a-)" + id + R"(","timestamp":")" + stamp(n + 1) + "\"}\n";
    out +=
        "{" + common + R"("message":{"id":"msg_)" + id +
        R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[{"type":"tool_use","id":"toolu_)" +
        id +
        R"(","name":"Read","input":{"file_path":"/home/dana/src/shop/tests/checkout.spec.ts"}}],"stop_reason":"tool_use","usage":{"input_tokens":10,"output_tokens":20}},"type":"assistant","uuid":"t-)" +
        id + R"(","timestamp":")" + stamp(n + 2) + "\"}\n";
    out +=
        "{" + common + R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_)" + id +
        R"(","type":"tool_result","content":")" + fileBody + R"("}]},"uuid":"r-)" + id +
        R"(","timestamp":")" + stamp(n + 3) +
        R"(","toolUseResult":{"type":"text","file":{"filePath":"/home/dana/src/shop/tests/checkout.spec.ts","content":")" +
        fileBody + R"(","numLines":80,"startLine":1,"totalLines":80}}})" + "\n";
    out +=
        "{" + common + R"("message":{"id":"msg_)" + id +
        R"(b","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[{"type":"text","text":"The submit now waits for the cart total to stop changing; the test passes ten runs in a row."}],"stop_reason":"end_turn","usage":{"input_tokens":100,"output_tokens":50}},"type":"assistant","uuid":"e-)" +
        id + R"(","timestamp":")" + stamp(n + 4) + "\"}\n";
    out += "{" + common + R"("type":"system","subtype":"turn_duration","durationMs":41000,"uuid":"d-)" + id +
           R"(","timestamp":")" + stamp(n + 5) + "\"}\n";
    return out;
}

QByteArray transcript(qint64 bytes) {
    QByteArray out;
    out.reserve(bytes + 64 * 1024);
    for (int n = 0; out.size() < bytes; ++n)
        out += turn(n);
    return out;
}

struct File {
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
};

File& largeFile() {
    static File f = [] {
        File file;
        file.path = file.dir.filePath("session.jsonl");
        QFile out(file.path);
        if (out.open(QIODevice::WriteOnly)) out.write(transcript(64 * 1024 * 1024));
        file.size = out.size();
        return file;
    }();
    return f;
}

void BM_ClaudeTailWholeFile(benchmark::State& state) {
    File& f = largeFile();
    for (auto _ : state) {
        TranscriptState s;
        while (s.offset < f.size)
            TailReader::consume(f.path, f.size, s, AgentKind::claude);
        benchmark::DoNotOptimize(s.tokens);
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_ClaudeTailWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Appends `range(0)` bytes to a file that was already read to its end and reads them.
void BM_ClaudeTailAppended(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("grow.jsonl");
    const QByteArray base = transcript(32 * 1024 * 1024);
    const QByteArray block = transcript(state.range(0));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(base);
    }
    TranscriptState s;
    qint64 size = base.size();
    while (s.offset < size)
        TailReader::consume(path, size, s, AgentKind::claude);
    QFile out(path);
    if (!out.open(QIODevice::Append)) return;
    for (auto _ : state) {
        state.PauseTiming();
        out.write(block);
        out.flush();
        size += block.size();
        state.ResumeTiming();
        while (s.offset < size)
            TailReader::consume(path, size, s, AgentKind::claude);
    }
    state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_ClaudeTailAppended)
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
