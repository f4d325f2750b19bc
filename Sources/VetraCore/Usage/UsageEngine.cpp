#include "VetraCore/Usage/UsageEngine.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/FileWatcher.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Usage/UsageLedger.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace vetra {

namespace {

double threadCpuMs() {
    timespec ts {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

std::optional<double> mtimeMs(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1'000'000;
}

std::optional<QByteArray> readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// A delay for a Qt timer: whole milliseconds, at least 0, at most what a timer takes; none
// when it is not a number.
std::optional<int> timerDelay(double ms) {
    if (std::isnan(ms)) return std::nullopt;
    return static_cast<int>(std::clamp(std::trunc(ms), 0.0, double(std::numeric_limits<int>::max())));
}

void perfLine(const QString& text) {
    const QByteArray bytes = (QStringLiteral("[perf] ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace

bool UsageEngine::perfOn() {
    static const bool on = Env::value(QStringLiteral("VETRA_PERF")).has_value();
    return on;
}

struct UsageEngine::State {
    State(QString root, QString claudeJSON_, QString statusJSON_, Clock clock_, Publish publish_)
        : ledger(std::move(root), 4'194'304, 67'108'864), claudeJSON(std::move(claudeJSON_)),
          statusJSON(std::move(statusJSON_)), publish(std::move(publish_)), clock(std::move(clock_)),
          q(QStringLiteral("pindle.usage")) {
        // The app runs for weeks: replies past the week are kept as totals.
        ledger.setFolding(true);
    }

    UsageLedger ledger;
    QString claudeJSON;
    QString statusJSON;
    std::optional<ClaudeUsage::Official> status;
    double statusMtime = 0;
    QByteArray statusBytes;
    FileWatcher* statusWatch = nullptr;
    Subscription statusHeard;
    int statusWatchId = -1;
    bool watchingFile = false;
    Publish publish;
    Clock clock;
    std::optional<ClaudeUsage::Plan> planChoice;
    std::optional<QString> tier;
    std::optional<ClaudeUsage::Official> cached;
    std::optional<ClaudeUsage::Official> exact;
    double jsonMtime = 0;
    double jsonReadAt = -std::numeric_limits<double>::infinity();
    std::optional<ClaudeUsage::Report> last;
    double lastBuild = -std::numeric_limits<double>::infinity();
    QTimer* pending = nullptr; // the one scheduled build
    std::optional<qint64> pendingMs;
    double gapMs = minGapMs;
    QSet<QString> touchedPaths;
    QTimer* resetTimer = nullptr;
    std::optional<qint64> resetMs;
    qint64 builds = 0;
    qint64 touches = 0;
    double cpuMs = 0;
    // Lives on the queue's thread; parent of the timers and the watch.
    QObject* context = nullptr;
    SerialQueue q; // last: stopped (and its thread joined) before anything above goes

    void setUp() {
        context = new QObject;
        pending = new QTimer(context);
        pending->setSingleShot(true);
        pending->setTimerType(Qt::PreciseTimer);
        QObject::connect(pending, &QTimer::timeout, context, [this] {
            pendingMs.reset();
            build();
        });
        resetTimer = new QTimer(context);
        resetTimer->setSingleShot(true);
        QObject::connect(resetTimer, &QTimer::timeout, context, [this] {
            resetMs.reset();
            build();
        });
    }

    void firstPass(std::optional<ClaudeUsage::Plan> plan) {
        planChoice = plan;
        watchStatus();
        const double now = clock();
        const double cpu0 = perfOn() ? threadCpuMs() : 0;
        ledger.sweep(now);
        build();
        if (perfOn()) {
            const double wall = clock() - now;
            perfLine(QStringLiteral("usage: first pass %1 ms wall, %2 ms CPU, %3 KB, %4 files, %5 messages")
                         .arg(qint64(wall))
                         .arg(qint64(threadCpuMs() - cpu0))
                         .arg(ledger.readBytes() / 1024)
                         .arg(ledger.files())
                         .arg(ledger.entries().size()));
        }
    }

    void touch(const QStringList& paths) {
        if (gapMs > minGapMs) {
            for (const QString& p : paths)
                touchedPaths.insert(p);
            schedule();
            return;
        }
        const double cpu0 = perfOn() ? threadCpuMs() : 0;
        const double now = clock();
        bool changed = false;
        for (const QString& p : paths)
            changed = ledger.ingest(p, now) || changed;
        if (changed) schedule();
        if (perfOn()) {
            cpuMs += threadCpuMs() - cpu0;
            if (++touches % 10 == 0)
                perfLine(QStringLiteral("usage: %1 touches, %2 builds, %3 ms CPU since the first pass")
                             .arg(touches)
                             .arg(builds)
                             .arg(qint64(cpuMs)));
        }
    }

    void schedule() {
        if (pending->isActive()) return;
        const auto delay = timerDelay(std::max(0.0, lastBuild + gapMs - clock()));
        if (!delay) return;
        pendingMs = *delay;
        pending->start(*delay);
    }

    void setWatch(bool on) {
        gapMs = on ? minGapMs : unwatchedGapMs;
        if (on && pending->isActive()) {
            pending->stop();
            pendingMs.reset();
            schedule();
        }
    }

    void build() {
        const double cpu0 = perfOn() ? threadCpuMs() : 0;
        const double now = clock();
        for (const QString& p : std::as_const(touchedPaths))
            ledger.ingest(p, now);
        touchedPaths.clear();
        lastBuild = now;
        ++builds;
        refreshClaudeJSON(now);
        refreshStatus();
        const auto tierPlan = ClaudeUsage::planFromTier(tier);

        std::optional<ClaudeUsage::Official> official;
        for (const auto* candidate : {&cached, &exact, &status})
            if (*candidate && (!official || (*candidate)->fetchedAt > official->fetchedAt)) official = **candidate;

        const auto& entries = ledger.sorted(now, official);
        const double dayStart = LocalCal::current().startOfDay(now);
        const ClaudeUsage::Plan plan = planChoice.value_or(tierPlan.value_or(ClaudeUsage::Plan::pro));
        const bool planDetected = !planChoice && tierPlan;
        ClaudeUsage::Report report =
            ClaudeUsage::report(entries, ledger.spendIndex(), ledger.hits(), official, plan, planDetected, now, dayStart);
        armReset(report, now);
        if (!last || *last != report) {
            last = report;
            if (publish) publish(report);
        }
        if (perfOn()) cpuMs += threadCpuMs() - cpu0;
    }

    void refreshClaudeJSON(double now) {
        const auto mtime = mtimeMs(claudeJSON);
        if (!mtime) return;
        if (*mtime == jsonMtime || now - jsonReadAt < claudeJSONGapMs) return;
        const auto data = readAll(claudeJSON);
        if (!data) return;
        jsonMtime = *mtime;
        jsonReadAt = now;
        const auto read = ClaudeUsage::readClaudeJSON(*data);
        cached = read.official;
        tier = read.tier;
    }

    void refreshStatus() {
        const auto mtime = mtimeMs(statusJSON);
        if (!mtime) return;
        const auto data = readAll(statusJSON);
        if (!data) return;
        // File systems stamp times from a coarse clock: two writes a few milliseconds apart
        // can share one mtime, so the bytes decide as well. The file is a few hundred bytes.
        if (*mtime == statusMtime && *data == statusBytes) return;
        auto parsed = ClaudeUsage::readStatusLine(*data, *mtime);
        if (!parsed) return; // read again at the next build
        statusMtime = *mtime;
        statusBytes = *data;
        status = std::move(parsed);
    }

    // Watches the status file, or its folder until the file exists. A replaced or removed
    // file moves the watch again.
    void watchStatus() {
        if (!statusWatch) {
            statusWatch = new FileWatcher(context);
            statusHeard = statusWatch->listen([this](const QList<FileWatcher::Event>& events) { statusEvents(events); });
        }
        if (statusWatchId >= 0) statusWatch->remove(statusWatchId);
        statusWatchId = -1;
        if (statusJSON.isEmpty() || !statusWatch->ok()) return;
        statusWatchId = statusWatch->add(statusJSON, IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF);
        watchingFile = statusWatchId >= 0;
        // In the folder, a file is news once written whole (closed, or renamed in), not when it
        // is first made and still empty.
        if (!watchingFile)
            statusWatchId = statusWatch->add(QFileInfo(statusJSON).absolutePath(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }

    void statusEvents(const QList<FileWatcher::Event>& events) {
        const bool heard = std::any_of(events.begin(), events.end(), [this](const FileWatcher::Event& e) {
            // A watch taken away (IN_IGNORED) is the engine's own doing, never news of the file.
            return e.overflow() || (e.watch == statusWatchId && !(e.mask & IN_IGNORED));
        });
        if (!heard) return;
        if (watchingFile) {
            // The file may have been replaced (a new inode) or removed: the watch follows the path.
            watchStatus();
            schedule();
        } else if (QFileInfo::exists(statusJSON)) {
            watchStatus();
            schedule();
        }
    }

    void armReset(const ClaudeUsage::Report& report, double now) {
        resetTimer->stop();
        resetMs.reset();
        QList<double> candidates;
        if (report.fiveHour && report.fiveHour->resetsAt) candidates.append(*report.fiveHour->resetsAt);
        if (report.week.resetsAt) candidates.append(*report.week.resetsAt);
        candidates.append(LocalCal::current().startOfDay(now) + 86'400'000);
        std::optional<double> next;
        for (double c : candidates)
            if (c > now && (!next || c < *next)) next = c;
        if (!next) return;
        const auto delay = timerDelay(std::trunc(*next - now) + 500);
        if (!delay) return;
        resetMs = *delay;
        resetTimer->start(*delay);
    }
};

UsageEngine::UsageEngine(QString root, QString claudeJSON, QString statusJSON, Clock clock, Publish publish) {
    if (!clock) clock = [] { return ::vetra::Clock::now(); };
    state_ = std::make_shared<State>(std::move(root), std::move(claudeJSON), std::move(statusJSON), std::move(clock),
                                     std::move(publish));
    State* s = state_.get();
    s->q.async([s] { s->setUp(); });
}

UsageEngine::~UsageEngine() {
    State* s = state_.get();
    s->q.sync([s] {
        s->statusHeard = {};
        delete s->context;
        s->context = nullptr;
    });
}

void UsageEngine::start(std::optional<ClaudeUsage::Plan> plan) {
    State* s = state_.get();
    s->q.async([s, plan] { s->firstPass(plan); });
}

void UsageEngine::touched(const QStringList& paths) {
    State* s = state_.get();
    s->q.async([s, paths] { s->touch(paths); });
}

void UsageEngine::setPlan(std::optional<ClaudeUsage::Plan> plan) {
    State* s = state_.get();
    s->q.async([s, plan] {
        s->planChoice = plan;
        s->schedule();
    });
}

void UsageEngine::setExact(const std::optional<ClaudeUsage::Official>& figures) {
    State* s = state_.get();
    s->q.async([s, figures] {
        s->exact = figures;
        s->schedule();
    });
}

void UsageEngine::watch(bool on) {
    State* s = state_.get();
    s->q.async([s, on] { s->setWatch(on); });
}

std::optional<ClaudeUsage::Report> UsageEngine::snapshot() {
    std::optional<ClaudeUsage::Report> out;
    State* s = state_.get();
    s->q.sync([&] { out = s->last; });
    return out;
}

UsageEngine::Stats UsageEngine::stats() {
    Stats out;
    State* s = state_.get();
    s->q.sync([&] {
        out = {s->ledger.files(), s->ledger.entries().size(), s->ledger.readBytes(), s->builds};
    });
    return out;
}

UsageEngine::Pacing UsageEngine::pacing() {
    Pacing out;
    State* s = state_.get();
    s->q.sync([&] {
        out.gapMs = s->gapMs;
        if (s->pending && s->pending->isActive()) out.pendingMs = s->pendingMs;
        if (s->resetTimer && s->resetTimer->isActive()) out.resetMs = s->resetMs;
    });
    return out;
}

void UsageEngine::drain() {
    state_->q.sync([] {});
}

} // namespace vetra
