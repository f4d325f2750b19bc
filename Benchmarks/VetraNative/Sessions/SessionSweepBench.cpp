// The session watcher's first sweep over a large Claude Code home, then a quiet spell.
//
// Builds, in a temporary folder, a Claude Code home of 400 transcripts in 20 projects
// (about 1 GB: 2.5 MB each, and a 20 MB newest transcript in the five projects where an
// agent runs), starts five real processes named "claude" in those projects, and measures:
//   first_list_ms   time from start() to the first published list
//   first_cpu_ms    CPU time the process spent for it
//   transcript_MiB  transcript bytes the watcher read for it
//   rchar_MiB       everything the process read meanwhile (/proc/self/io), process listings included
//   idle_cpu_ms     CPU time of the whole process during 10 s with nothing changing
//   idle_scans      process listings during that spell (none are due when nothing changes)
//
// And one process listing, as the watcher reads it from /proc, beside the same listing
// printed by "ps -axo pid=,ppid=,lstart=,command=" (CPU of this process and of its children:
// ps's own time counts too).
#include "Support/BenchMain.h"
#include "VetraNative/Sessions/SessionWatcher.h"

#include "VetraCore/Support/ChildProcess.h"
#include "VetraNative/Platform/ProcFS.h"

#include "VetraCore/Sessions/Processes.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vetra;

namespace {

constexpr int kProjects = 20;
constexpr int kPerProject = 20;
constexpr int kBusyProjects = 5;
constexpr qint64 kSmall = 2'500'000;
constexpr qint64 kLarge = 20'000'000;

qint64 rchar() {
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

double cpuMs(int who = RUSAGE_SELF) {
    struct rusage ru {};
    ::getrusage(who, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

// A transcript of the given size made of real-looking Claude Code lines, dated two hours ago.
void writeTranscript(const QString& path, const QString& cwd, const QString& id, qint64 size) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QString ts = QDateTime::currentDateTimeUtc().addSecs(-7200).toString(Qt::ISODateWithMs);
    const QByteArray pad(900, 'x');
    QByteArray chunk;
    for (int i = 0; i < 64; ++i) {
        chunk +=
            QStringLiteral(
                R"({"type":"user","cwd":"%1","sessionId":"%2","message":{"role":"user","content":"step %3 )")
                .arg(cwd, id)
                .arg(i)
                .toUtf8() +
            pad + QStringLiteral(R"("},"uuid":"u%1","timestamp":"%2"})").arg(i).arg(ts).toUtf8() + '\n';
        chunk +=
            QStringLiteral(
                R"({"type":"assistant","cwd":"%1","sessionId":"%2","message":{"role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":"done )")
                .arg(cwd, id)
                .toUtf8() +
            pad +
            QStringLiteral(
                R"("}],"stop_reason":"end_turn","usage":{"input_tokens":10,"output_tokens":5}},"uuid":"a%1","timestamp":"%2"})")
                .arg(i)
                .arg(ts)
                .toUtf8() +
            '\n';
    }
    qint64 written = 0;
    while (written < size) {
        f.write(chunk);
        written += chunk.size();
    }
    f.close();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = QDateTime::currentSecsSinceEpoch() - 7200;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void BM_FirstSweep(benchmark::State& state) {
    QTemporaryDir tmp;
    SessionHomes homes;
    homes.claude = tmp.filePath(QStringLiteral("claude"));
    homes.codex = tmp.filePath(QStringLiteral("codex"));
    homes.grok = tmp.filePath(QStringLiteral("grok"));
    homes.cursor = tmp.filePath(QStringLiteral("cursor"));
    homes.gemini = tmp.filePath(QStringLiteral("gemini"));
    homes.opencode = tmp.filePath(QStringLiteral("opencode"));
    QDir().mkpath(homes.claude + QStringLiteral("/sessions"));
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile::link(QStringLiteral("/bin/sleep"), bin + QStringLiteral("/claude"));

    qint64 total = 0;
    QList<QProcess*> agents;
    for (int p = 0; p < kProjects; ++p) {
        const QString work = tmp.filePath(QStringLiteral("work/project %1").arg(p));
        QDir().mkpath(work);
        const QString dir = homes.claude + QStringLiteral("/projects/") + Processes::projectSlug(work);
        QDir().mkpath(dir);
        for (int t = 0; t < kPerProject; ++t) {
            const QString id =
                QStringLiteral("%1-0000-4000-8000-%2").arg(p, 8, 10, QChar(u'0')).arg(t, 12, 10, QChar(u'0'));
            const qint64 size = (p < kBusyProjects && t == 0) ? kLarge : kSmall;
            writeTranscript(dir + u'/' + id + QStringLiteral(".jsonl"), work, id, size);
            total += size;
        }
        if (p < kBusyProjects) {
            auto* agent = new QProcess;
            agent->setWorkingDirectory(work);
            agent->start(bin + QStringLiteral("/claude"), {QStringLiteral("3600")});
            agent->waitForStarted();
            agents.append(agent);
        }
    }
    // The newest transcript of each busy project is the one its agent writes.
    for (int p = 0; p < kBusyProjects; ++p) {
        const QString work = tmp.filePath(QStringLiteral("work/project %1").arg(p));
        const QString path =
            homes.claude + QStringLiteral("/projects/") + Processes::projectSlug(work) + u'/' +
            QStringLiteral("%1-0000-4000-8000-%2").arg(p, 8, 10, QChar(u'0')).arg(0, 12, 10, QChar(u'0')) +
            QStringLiteral(".jsonl");
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = QDateTime::currentSecsSinceEpoch() - 3600;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }

    for (auto _ : state) {
        std::atomic<int> lists{0};
        std::atomic<int> sessions{0};
        const qint64 readBefore = rchar();
        const double cpuStart = cpuMs();
        QElapsedTimer timer;
        timer.start();
        SessionWatcher w(homes, [&](const QList<LiveSession>& l) {
            sessions = int(l.size());
            ++lists;
        });
        w.start();
        while (lists.load() == 0 && timer.elapsed() < 120000)
            QThread::usleep(200);
        const double firstMs = double(timer.nsecsElapsed()) / 1e6;
        const qint64 readAll = rchar() - readBefore;
        const double firstCpu = cpuMs() - cpuStart;
        const auto afterFirst = w.stats();

        const double cpuBefore = cpuMs();
        QThread::sleep(10);
        const double idleCpu = cpuMs() - cpuBefore;
        const auto afterIdle = w.stats();
        w.stop();

        state.SetIterationTime(firstMs / 1000.0);
        state.counters["home_MiB"] = double(total) / (1 << 20);
        state.counters["first_list_ms"] = firstMs;
        state.counters["sessions"] = sessions.load();
        state.counters["first_cpu_ms"] = firstCpu;
        state.counters["transcript_MiB"] = double(afterFirst.transcriptBytesRead) / (1 << 20);
        state.counters["rchar_MiB"] = double(readAll) / (1 << 20);
        state.counters["watches"] = afterFirst.watches;
        state.counters["idle_cpu_ms"] = idleCpu;
        state.counters["idle_scans"] = afterIdle.processScans - afterFirst.processScans;
        state.counters["idle_recomputes"] = afterIdle.recomputes - afterFirst.recomputes;
    }
    for (QProcess* a : agents) {
        a->kill();
        a->waitForFinished();
        delete a;
    }
}

// CPU per listing, this process's and its children's, with the processes each listing saw.
template <typename List>
void listingCost(benchmark::State& state, List list) {
    const double self = cpuMs(), children = cpuMs(RUSAGE_CHILDREN);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = list();
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = (cpuMs() - self + cpuMs(RUSAGE_CHILDREN) - children) / n;
    state.counters["processes"] = double(rows);
}

void BM_ListingFromProc(benchmark::State& state) {
    listingCost(state, [] { return ProcFS::listing().size(); });
}

void BM_ListingByPs(benchmark::State& state) {
    listingCost(state, [] {
        const auto r = ChildProcess::run(QStringLiteral("/bin/ps"),
                                         {QStringLiteral("-axo"), QStringLiteral("pid=,ppid=,lstart=,command=")},
                                         std::nullopt, std::nullopt, 10, false);
        return r.out.count(u'\n');
    });
}

BENCHMARK(BM_ListingFromProc)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingByPs)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSweep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

VETRA_CORE_BENCHMARK_MAIN()
