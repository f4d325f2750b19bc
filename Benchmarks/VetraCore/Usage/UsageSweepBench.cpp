// Usage meters over a Claude Code projects folder, as the usage engine does it: one first
// sweep of every transcript and a report, then appended rows read and reported again, one by one
// (reports sum spans through the ledger's running totals, as the engine's do).
// Prints one JSON object: wall times, peak memory and the daily token totals per model
// (local dates, raw model ids), so the figures can be compared with other tools'.
//
//   UsageSweepBench <projects folder>
//
// The appended rows go to the newest transcript and are cut off again before exit.

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraCore/Usage/UsageLedger.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace vetra;

namespace {

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

qint64 peakKB() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bench's own file work goes through libc (stat, write, gmtime): the local-time and
// file-engine code of QFileInfo, QFile and QDateTime is code the ledger never runs, and its
// pages would count in the process's peak.
QString newestTranscript(const QString& root) {
    QString best;
    timespec bestTime {-1, 0};
    QDirIterator it(root, {QStringLiteral("*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) continue;
        const timespec t = st.st_mtim;
        if (t.tv_sec > bestTime.tv_sec || (t.tv_sec == bestTime.tv_sec && t.tv_nsec > bestTime.tv_nsec)) {
            bestTime = t;
            best = path;
        }
    }
    return best;
}

// A reply row of now, as Claude Code writes it.
std::string replyRow(double now, int n) {
    const time_t secs = time_t(now / 1000);
    tm utc {};
    ::gmtime_r(&secs, &utc);
    char row[640];
    const int length = std::snprintf(
        row, sizeof row,
        R"({"type":"assistant","message":{"id":"msg_bench_append_%d","type":"message",)"
        R"("role":"assistant","model":"claude-sonnet-4-20250514","content":[],)"
        R"("usage":{"input_tokens":3,"output_tokens":7,"cache_read_input_tokens":0,)"
        R"("cache_creation_input_tokens":0}},"requestId":"req_bench_append",)"
        R"("uuid":"bench","timestamp":"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ"})"
        "\n",
        n, utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
        int(std::fmod(now, 1000)));
    return std::string(row, size_t(std::max(0, length)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <projects folder>\n", argv[0]);
        return 2;
    }
    const QString root = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const LocalCal cal = LocalCal::current();
    const double now = Clock::now();

    // First sweep and report.
    const auto t0 = std::chrono::steady_clock::now();
    UsageLedger ledger(root);
    ledger.sweep(now);
    const auto& sorted = ledger.sorted(now);
    const ClaudeUsage::Report first = ClaudeUsage::report(sorted, ledger.spendIndex(), ledger.hits(), std::nullopt,
                                                          ClaudeUsage::Plan::pro, false, now, cal.startOfDay(now));
    const double firstMs = msSince(t0);
    const qint64 firstPeak = peakKB();

    // Daily totals of what the ledger holds, before the appended row.
    struct Totals {
        qint64 input = 0, output = 0, cacheRead = 0, cacheWrite = 0;
    };
    // The entries are in time order, so a day's text and bounds are worked out once per day
    // instead of once per entry (the zone arithmetic would outweigh the sweep).
    QMap<QString, QMap<QString, Totals>> daily;
    QMap<QString, Totals>* day = nullptr;
    double dayStart = 0, dayEnd = -1;
    for (const auto& e : sorted) {
        if (!day || e.at < dayStart || e.at >= dayEnd) {
            dayStart = cal.startOfDay(e.at);
            dayEnd = cal.addDays(dayStart, 1);
            day = &daily[cal.dayString(e.at)];
        }
        Totals& t = (*day)[e.model.name()];
        t.input += e.input;
        t.output += e.output;
        t.cacheRead += e.cacheRead;
        t.cacheWrite += e.cacheWrite;
    }

    // Appended rows, one at a time: each is read and reported again. The first is the
    // figure users feel; the median of the rest shows the steady cost on a busy machine.
    double updateMs = -1;
    QList<double> laterMs;
    const QString target = newestTranscript(root);
    if (!target.isEmpty()) {
        struct stat st {};
        if (::stat(QFile::encodeName(target).constData(), &st) != 0) return 1;
        const off_t size = st.st_size;
        constexpr int rows = 21;
        for (int n = 0; n < rows; ++n) {
            const std::string line = replyRow(Clock::now(), n);
            const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0) break;
            const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
            ::close(fd);
            if (!written) break;
            const double later = Clock::now();
            const auto t1 = std::chrono::steady_clock::now();
            ledger.ingest(target, later);
            const auto& again = ledger.sorted(later);
            const ClaudeUsage::Report second =
                ClaudeUsage::report(again, ledger.spendIndex(), ledger.hits(), std::nullopt, ClaudeUsage::Plan::pro,
                                    false, later, cal.startOfDay(later));
            const double ms = msSince(t1);
            if (n == 0) {
                updateMs = ms;
                if (second == first) std::fprintf(stderr, "warning: the appended row did not change the report\n");
            } else {
                laterMs.append(ms);
            }
        }
        if (::truncate(QFile::encodeName(target).constData(), size) != 0)
            std::fprintf(stderr, "warning: could not cut the appended rows off %s\n", argv[1]);
    }
    // The running totals give the report summed entry by entry: tokens exactly, dollars to
    // rounding.
    const double end = Clock::now();
    const auto& all = ledger.sorted(end);
    const ClaudeUsage::Report indexed = ClaudeUsage::report(all, ledger.spendIndex(), ledger.hits(), std::nullopt,
                                                            ClaudeUsage::Plan::pro, false, end, cal.startOfDay(end));
    const ClaudeUsage::Report summed =
        ClaudeUsage::report(all, ledger.hits(), std::nullopt, ClaudeUsage::Plan::pro, false, end, cal.startOfDay(end));
    const bool indexAgrees = indexed.week.tokens == summed.week.tokens &&
                             std::abs(indexed.week.cost - summed.week.cost) <= 1e-9 * std::max(1.0, summed.week.cost);
    if (!indexAgrees) std::fprintf(stderr, "warning: the running totals disagree with the sums\n");
    std::sort(laterMs.begin(), laterMs.end());
    const double medianMs = laterMs.isEmpty() ? -1 : laterMs[laterMs.size() / 2];

    JSONObject days;
    for (auto d = daily.cbegin(); d != daily.cend(); ++d) {
        JSONObject models;
        for (auto m = d->cbegin(); m != d->cend(); ++m)
            models.insert(m.key(), JSONValue::object({{"input", m->input},
                                                      {"output", m->output},
                                                      {"cacheRead", m->cacheRead},
                                                      {"cacheWrite", m->cacheWrite},
                                                      {"total", m->input + m->output + m->cacheRead + m->cacheWrite}}));
        days.insert(d.key(), models);
    }
    const JSONValue out = JSONValue::object({
        {"files", qint64(ledger.files())},
        {"entries", qint64(sorted.size())},
        {"readBytes", ledger.readBytes()},
        {"firstSweepAndReportMs", firstMs},
        {"firstSweepPeakKB", firstPeak},
        {"updateAfterOneRowMs", updateMs},
        {"laterUpdateMedianMs", medianMs},
        {"peakKB", peakKB()},
        {"weekTokens", first.week.tokens},
        {"indexAgrees", indexAgrees},
        {"daily", days},
    });
    const QByteArray text = *out.write({true, false}) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
