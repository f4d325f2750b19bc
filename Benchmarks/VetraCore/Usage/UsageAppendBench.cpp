// One appended reply read and reported again, as the usage engine does after a transcript
// grows, over a ledger of many replies: bunched into the last days (the weekly window then
// holds nearly all of them) or spread over months (the ledger keeps 15 days; the week holds
// a small share). The first argument is the number of replies written, the second the days
// they span. The folder is written once per case into a temporary folder.
//
//   build/Benchmarks/UsageAppendBench [--benchmark_filter=...]

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraCore/Usage/UsageLedger.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

using namespace vetra;

namespace {

const char* const models[] = {"claude-sonnet-4-20250514", "claude-opus-4-1-20250805", "claude-3-5-haiku-20241022"};

std::string row(double at, qint64 n, const char* model) {
    const time_t secs = time_t(at / 1000);
    tm utc{};
    ::gmtime_r(&secs, &utc);
    char text[700];
    const int length = std::snprintf(
        text, sizeof text,
        R"({"type":"assistant","message":{"id":"msg_%lld","type":"message","role":"assistant",)"
        R"("model":"%s","content":[],"usage":{"input_tokens":%lld,"output_tokens":%lld,)"
        R"("cache_read_input_tokens":%lld,"cache_creation_input_tokens":12}},"requestId":"req_%lld",)"
        R"("uuid":"u%lld","timestamp":"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ"})"
        "\n",
        static_cast<long long>(n), model, static_cast<long long>(3 + n % 7), static_cast<long long>(20 + n % 300),
        static_cast<long long>(1000 + n % 5000), static_cast<long long>(n), static_cast<long long>(n),
        utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
        int(std::fmod(at, 1000)));
    return std::string(text, size_t(std::max(0, length)));
}

bool appendTo(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

void BM_UsageAfterOneRow(benchmark::State& state) {
    const qint64 replies = state.range(0);
    const double days = double(state.range(1));
    QTemporaryDir dir;
    const double now = Clock::now();
    const double start = now - days * 86'400'000 - 60'000;
    // Sixteen sessions written side by side, each in time order, models in runs.
    constexpr int files = 16;
    std::vector<std::string> paths, buffers(files);
    for (int f = 0; f < files; ++f)
        paths.push_back(QStringLiteral("%1/project/s%2.jsonl").arg(dir.path()).arg(f).toStdString());
    ::mkdir(QStringLiteral("%1/project").arg(dir.path()).toLocal8Bit().constData(), 0700);
    for (qint64 n = 0; n < replies; ++n) {
        const double at = start + (now - 60'000 - start) * double(n) / double(replies);
        std::string& buffer = buffers[size_t(n % files)];
        buffer += row(at, n, models[(n / 40) % 3]);
        if (buffer.size() > (1 << 20)) {
            if (!appendTo(paths[size_t(n % files)], buffer)) state.SkipWithError("could not write");
            buffer.clear();
        }
    }
    for (int f = 0; f < files; ++f)
        if (!appendTo(paths[size_t(f)], buffers[size_t(f)])) state.SkipWithError("could not write");

    const LocalCal cal = LocalCal::current();
    UsageLedger ledger(dir.path());
    ledger.setFolding(true); // as the usage engine keeps it
    ledger.sweep(now);
    const qint64 held = ledger.sorted(now).size();
    qint64 n = replies;
    qint64 weekTokens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double at = Clock::now();
        if (!appendTo(paths[size_t(n % files)], row(at, n, models[0]))) state.SkipWithError("could not write");
        state.ResumeTiming();
        ledger.ingest(QString::fromStdString(paths[size_t(n % files)]), at);
        const auto& sorted = ledger.sorted(at);
        const ClaudeUsage::Report report = ClaudeUsage::report(sorted, ledger.spendIndex(), ledger.hits(), std::nullopt,
                                                               ClaudeUsage::Plan::pro, false, at, cal.startOfDay(at));
        weekTokens = report.week.tokens;
        benchmark::DoNotOptimize(report);
        ++n;
    }
    state.counters["held"] = double(held);
    state.counters["weekTokens"] = double(weekTokens);
    // Heap in use with the ledger as it stands after the appends (mapped blocks included), in MB.
    const struct mallinfo2 heap = ::mallinfo2();
    state.counters["heapMB"] = double(heap.uordblks + heap.hblkhd) / 1e6;
    // And the pages the process holds then, in MB.
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    state.counters["rssMB"] = double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1e6;
}
// 480,000 replies in ten days, in the fifteen the ledger keeps, and as many over six months.
BENCHMARK(BM_UsageAfterOneRow)->Args({480'000, 10})->Args({480'000, 15})->Args({480'000, 180})->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

BENCHMARK_MAIN();
