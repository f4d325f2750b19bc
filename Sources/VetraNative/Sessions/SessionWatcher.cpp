#include "VetraNative/Sessions/SessionWatcher.h"

#include "VetraNative/Sessions/SessionWatcherEngine.h"
#include "VetraCore/Support/FileWatcher.h"
#include "VetraNative/Platform/ProcFS.h"
#include "VetraCore/Support/ProcessExits.h"

#include "VetraCore/Sessions/AiderSessions.h"
#include "VetraCore/Sessions/CursorSessions.h"
#include "VetraCore/Sessions/GeminiSessions.h"
#include "VetraCore/Sessions/Processes.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/inotify.h>
#include <unistd.h>

namespace vetra {

namespace {

QString joined(const QString& folder, const QString& name) {
    if (folder.endsWith(u'/')) return folder + name;
    return folder + u'/' + name;
}

constexpr quint32 kDirMask = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr quint32 kFileMask = IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

// ---------------------------------------------------------------------------------------------
// Homes and the outside world

SessionHomes SessionHomes::fromEnvironment() {
    SessionHomes h;
    h.claude = Env::home(QStringLiteral("VETRA_CLAUDE_HOME"), QStringLiteral(".claude"));
    h.codex = Env::home(QStringLiteral("VETRA_CODEX_HOME"), QStringLiteral(".codex"));
    h.grok = Env::home(QStringLiteral("VETRA_GROK_HOME"), QStringLiteral(".grok"));
    h.cursor = Env::home(QStringLiteral("VETRA_CURSOR_HOME"), QStringLiteral(".cursor"));
    h.gemini = Env::home(QStringLiteral("VETRA_GEMINI_HOME"), QStringLiteral(".gemini"));
    // OpenCode keeps its data under the XDG data folder, like the rest of the desktop.
    const auto xdgData = Env::value(QStringLiteral("XDG_DATA_HOME"));
    if (!Env::value(QStringLiteral("VETRA_OPENCODE_DATA")) && xdgData && xdgData->startsWith(u'/'))
        h.opencode = *xdgData + QStringLiteral("/opencode");
    else
        h.opencode =
            Env::home(QStringLiteral("VETRA_OPENCODE_DATA"), QStringLiteral(".local/share/opencode"));
    return h;
}

SessionWatcher::System SessionWatcher::realSystem() {
    System s;
    s.listProcesses = [] { return ProcFS::listing(); };
    s.cwdOf = [](qint32 pid) { return ProcFS::cwd(pid); };
    s.procTable = [] { return ProcFS::table(); };
    s.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    s.isDir = [](const QString& path) { return QFileInfo(path).isDir(); };
    s.userHome = QDir::homePath();
    return s;
}

// ---------------------------------------------------------------------------------------------
// The facade: every call crosses to the watcher's thread.

SessionWatcher::SessionWatcher(SessionHomes homes, Publish publish, ClaudeFiles onClaudeFiles,
                               System system)
    : queue_(std::make_unique<SerialQueue>(QStringLiteral("vetra.sessions"), QThread::LowPriority)) {
    engine_ = new Engine(std::move(homes), std::move(publish), std::move(onClaudeFiles), std::move(system));
    queue_->adopt(engine_);
}

SessionWatcher::~SessionWatcher() {
    Engine* engine = engine_;
    queue_->sync([engine] { delete engine; });
    queue_.reset();
}

void SessionWatcher::start() {
    Engine* e = engine_;
    queue_->async([e] { e->start(); });
}

void SessionWatcher::setEager(bool eager) {
    Engine* e = engine_;
    queue_->async([e, eager] { e->setEager(eager); });
}

void SessionWatcher::stop() {
    Engine* e = engine_;
    queue_->sync([e] { e->stop(); });
}

std::optional<LiveSession> SessionWatcher::freshSession(const QString& id) {
    Engine* e = engine_;
    std::optional<LiveSession> out;
    queue_->sync([e, &id, &out] { out = e->freshSession(id); });
    return out;
}

std::optional<HostKind> SessionWatcher::lastTerminal() {
    Engine* e = engine_;
    std::optional<HostKind> out;
    queue_->sync([e, &out] { out = e->lastTerminal(); });
    return out;
}

SessionWatcher::Stats SessionWatcher::stats() {
    Engine* e = engine_;
    Stats out;
    queue_->sync([e, &out] { out = e->stats(); });
    return out;
}

// ---------------------------------------------------------------------------------------------
// The engine

SessionWatcher::Engine::Engine(SessionHomes h, Publish p, ClaudeFiles c, System s)
    : homes_(std::move(h)), publish_(std::move(p)), onClaudeFiles_(std::move(c)), sys_(std::move(s)),
      hosts_(sys_.procTable) {
    clock_.start();
    projects_ = joined(homes_.claude, QStringLiteral("projects"));
    statuses_ = joined(homes_.claude, QStringLiteral("sessions"));
    codexRoot_ = joined(homes_.codex, QStringLiteral("sessions"));
    grokHome_ = homes_.grok;
    grokRoot_ = joined(homes_.grok, QStringLiteral("sessions"));
    grokActive_ = joined(homes_.grok, QStringLiteral("active_sessions.json"));
    cursorHome_ = homes_.cursor;
    cursorProjects_ = joined(homes_.cursor, QStringLiteral("projects"));
    cursorChats_ = joined(homes_.cursor, QStringLiteral("chats"));
    geminiHome_ = homes_.gemini;
    geminiTmp_ = joined(homes_.gemini, QStringLiteral("tmp"));
    opencodeData_ = homes_.opencode;
    opencodeDB_ = joined(homes_.opencode, QStringLiteral("opencode.db"));
}

SessionWatcher::Engine::~Engine() { stop(); }

void SessionWatcher::Engine::ensureTimers() {
    if (rescanTimer_) return;
    rescanTimer_ = new QTimer(this);
    rescanTimer_->setSingleShot(true);
    rescanTimer_->setTimerType(Qt::PreciseTimer);
    connect(rescanTimer_, &QTimer::timeout, this, [this] {
        rescanAt_ = 0;
        if (needsProcess_) requestProcessScan();
        recompute();
    });
    processTimer_ = new QTimer(this);
    processTimer_->setSingleShot(true);
    processTimer_->setTimerType(Qt::CoarseTimer);
    connect(processTimer_, &QTimer::timeout, this, [this] {
        needsProcess_ = false;
        scanProcesses(now());
        recompute();
    });
    wakeTimer_ = new QTimer(this);
    wakeTimer_->setSingleShot(true);
    connect(wakeTimer_, &QTimer::timeout, this, [this] {
        const auto check = wakeBashCheck_;
        wakeBashCheck_.reset();
        if (check && *check <= now() + 60) {
            needsProcess_ = true;
            requestProcessScan();
        }
        recompute();
    });
    latencyTimer_ = new QTimer(this);
    latencyTimer_->setSingleShot(true);
    connect(latencyTimer_, &QTimer::timeout, this, [this] {
        if (!pendingEvents_.isEmpty()) {
            flushEvents();
            latencyTimer_->start(500);
            return;
        }
        // What was written meanwhile waited in the kernel: read now, it is handled at once
        // and starts the next half second.
        if (files_) files_->hold(false);
    });
}

void SessionWatcher::Engine::start() {
    if (started_ || stopped_) return;
    started_ = true;
    ensureTimers();
    // The watches go in before the first sweep: a write landing between the sweep and the
    // first list then arrives as an event instead of waiting for the next rescan, and the
    // first process scan can already watch the files of running Aider sessions.
    startStream();
    sweep();
    scanProcesses(now());
    recompute();
}

void SessionWatcher::Engine::setEager(bool value) {
    if (value == eager_) return;
    eager_ = value;
    if (eager_ && rescanTimer_ && rescanTimer_->isActive()) scheduleRescan(true);
}

void SessionWatcher::Engine::stop() {
    stopped_ = true;
    fileEvents_.cancel();
    delete files_;
    files_ = nullptr;
    wdPath_.clear();
    rootWds_.clear();
    wdDepth_.clear();
    aiderWds_.clear();
    aiderWatch_.clear();
    pendingEvents_.clear();
    exitSources_.clear();
    for (QTimer* t : {wakeTimer_, processTimer_, rescanTimer_, latencyTimer_})
        if (t) t->stop();
}

std::optional<LiveSession> SessionWatcher::Engine::freshSession(const QString& id) {
    if (stopped_) return std::nullopt;
    ensureTimers();
    scanProcesses(now());
    recompute();
    for (const auto& s : current_)
        if (s.id == id) return s;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// File events

void SessionWatcher::Engine::startStream() {
    if (stopped_) return;
    if (!files_) {
        files_ = new FileWatcher(this);
        if (!files_->ok()) {
            VLOG(QStringLiteral("sessions: no inotify (") + QString::fromLocal8Bit(strerror(errno)) + u')');
            delete files_;
            files_ = nullptr;
            return;
        }
        fileEvents_ = files_->listen([this](const QList<FileWatcher::Event>& events) { readEvents(events); });
    }
    // A folder made between the look that finds a root missing and the watch put above it is
    // heard by no watch: once the watches are in, a root whose way down grew is looked at again.
    while (files_ && watchRoots()) {
    }
}

bool SessionWatcher::Engine::watchRoots() {
    // One look at each folder for the whole pass, so the pass acts on one picture of the disk.
    QHash<QString, bool> there;
    const auto exists = [&](const QString& p) {
        auto it = there.constFind(p);
        if (it == there.cend()) it = there.insert(p, isDir(p));
        return *it;
    };
    // Each root is watched down to the deepest folder that can hold a followed file, and no
    // further: sub-agent folders and tool caches would only spend the user's watch limit.
    struct Root {
        QString path;
        int depth;
    };
    QList<Root> roots;
    if (exists(projects_)) roots.append({projects_, 1});         // projects/<project>/<id>.jsonl
    if (exists(statuses_)) roots.append({statuses_, 0});         // sessions/<pid>.json
    if (exists(codexRoot_)) roots.append({codexRoot_, 3});       // sessions/<yyyy>/<mm>/<dd>/
    if (exists(grokHome_)) roots.append({grokHome_, 3});         // sessions/<folder>/<id>/events.jsonl
    if (exists(opencodeData_)) roots.append({opencodeData_, 0}); // opencode.db and its log
    bool cursorAny = false;
    if (exists(cursorProjects_)) {
        roots.append({cursorProjects_, 3}); // projects/<slug>/agent-transcripts/<id>/
        cursorAny = true;
    }
    if (exists(cursorChats_)) {
        roots.append({cursorChats_, 2}); // chats/<digest>/<chat>/store.db
        cursorAny = true;
    }
    if (!cursorAny && exists(cursorHome_)) roots.append({cursorHome_, 0});
    if (exists(geminiTmp_))
        roots.append({geminiTmp_, 2}); // tmp/<hash>/chats/
    else if (exists(geminiHome_))
        roots.append({geminiHome_, 0});
    if (roots.isEmpty() && exists(homes_.claude)) roots.append({homes_.claude, 0});
    for (const auto& r : roots) {
        addWatches(r.path, r.depth, true);
        everRoots_.insert(r.path);
    }
    // A new user installs the app before using an agent: a root that does not exist yet is
    // watched for like a lost one, so the first session is seen without a restart.
    for (const QString& wanted : {projects_, statuses_, codexRoot_, grokHome_, opencodeData_, cursorProjects_,
                                  cursorChats_, geminiTmp_})
        if (!wanted.isEmpty()) everRoots_.insert(wanted);
    // A watch ends with its folder, so a root that was removed would never be seen again.
    bool raced = false;
    for (const QString& r : std::as_const(everRoots_))
        if (!exists(r)) raced = watchAbove(r) || raced;
    // With every watch in, a folder the look found missing and there now came meanwhile.
    for (auto it = there.cbegin(); it != there.cend() && !raced; ++it)
        raced = !it.value() && !it.key().isEmpty() && isDir(it.key());
    return raced;
}

bool SessionWatcher::Engine::isDir(const QString& path) const {
    return sys_.isDir(path);
}

bool SessionWatcher::Engine::watchAbove(const QString& root) {
    QString dir = root;
    // Whether the folder below `dir` on the way down was missing when looked at (a folder
    // that is there but cannot be watched is no news when found again).
    bool missing = true;
    while (files_ && dir != u"/") {
        const qsizetype slash = dir.lastIndexOf(u'/');
        if (slash < 0) return false;
        const QString below = dir;
        dir = slash == 0 ? QStringLiteral("/") : dir.left(slash);
        // Added to whatever watch the folder already has, never narrowing it.
        const int wd = files_->add(dir, IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                            IN_MASK_ADD);
        if (wd < 0) {
            missing = errno == ENOENT || errno == ENOTDIR;
            continue; // gone as well: look further up
        }
        if (!wdPath_.contains(wd)) {
            counters_.watches += 1;
            wdPath_.insert(wd, dir);
            wdDepth_.insert(wd, 0);
        }
        // Losing this folder too means looking from further up.
        rootWds_.insert(wd);
        return missing && isDir(below);
    }
    return false;
}

void SessionWatcher::Engine::addWatches(const QString& dir, int depth, bool isRoot) {
    if (!files_) return;
    const int wd = files_->add(dir, kDirMask);
    if (wd < 0) {
        if (!watchLimitLogged_ && errno == ENOSPC) {
            watchLimitLogged_ = true;
            VLOG(QStringLiteral("sessions: inotify watch limit reached at ") + dir);
        }
        return;
    }
    if (!wdPath_.contains(wd)) counters_.watches += 1;
    wdPath_.insert(wd, dir);
    wdDepth_.insert(wd, depth);
    if (isRoot) rootWds_.insert(wd);
    if (depth <= 0) return;
    const QStringList subs = QDir(dir).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& sub : subs)
        addWatches(dir + u'/' + sub, depth - 1, false);
}

void SessionWatcher::Engine::readEvents(const QList<FileWatcher::Event>& events) {
    bool any = false;
    for (const FileWatcher::Event& ev : events) {
        if (ev.overflow()) {
            pendingEvents_.append({QString(), mustScan});
            any = true;
            continue;
        }
        if (const auto a = aiderWds_.constFind(ev.watch); a != aiderWds_.constEnd()) {
            const QString path = *a;
            if (ev.mask & IN_IGNORED) {
                aiderWds_.remove(ev.watch);
                continue;
            }
            aiderEvent(path, ev.mask);
            continue;
        }
        const auto dirIt = wdPath_.constFind(ev.watch);
        if (dirIt == wdPath_.constEnd()) continue;
        const QString dir = *dirIt;
        if (ev.mask & IN_IGNORED) {
            wdPath_.remove(ev.watch);
            wdDepth_.remove(ev.watch);
            rootWds_.remove(ev.watch);
            counters_.watches -= 1;
            continue;
        }
        const QString path = ev.name.isEmpty() ? dir : dir + u'/' + ev.name;
        if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            if (rootWds_.contains(ev.watch)) {
                pendingEvents_.append({dir, rootChanged});
                any = true;
            }
            continue;
        }
        if (ev.mask & IN_ISDIR) {
            // Files made in a new folder before its watch existed are found by a sweep.
            const int depth = wdDepth_.value(ev.watch);
            const bool made = ev.mask & (IN_CREATE | IN_MOVED_TO);
            if (made && depth > 0) {
                addWatches(path, depth - 1, false);
                pendingEvents_.append({path, mustScan});
                any = true;
            } else if (made && std::any_of(everRoots_.cbegin(), everRoots_.cend(), [&](const QString& r) {
                           return r == path || r.startsWith(path + u'/');
                       })) {
                // A removed root, or a folder on the way to it, is back: the sweep watches it again.
                pendingEvents_.append({path, mustScan});
                any = true;
            }
            continue;
        }
        const quint32 flags = (ev.mask & (IN_DELETE | IN_MOVED_FROM)) ? quint32(itemRemoved) : 0u;
        const FsEvent e{path, flags};
        if (pendingEvents_.isEmpty() || !(pendingEvents_.last() == e)) pendingEvents_.append(e);
        any = true;
    }
    if (!any || stopped_) return;
    // File events reach the handler at once after a quiet spell, then at most every 0.5 s.
    // Meanwhile they wait in the kernel: an agent writing row after row no longer wakes the
    // thread for each row.
    if (!latencyTimer_->isActive()) {
        flushEvents();
        latencyTimer_->start(500);
        if (files_) files_->hold(true);
    }
}

void SessionWatcher::Engine::flushEvents() {
    QList<FsEvent> batch;
    batch.swap(pendingEvents_);
    if (!batch.isEmpty()) handle(batch);
}

void SessionWatcher::Engine::handle(const QList<FsEvent>& events) {
    if (stopped_) return;
    VLOG(QStringLiteral("fsevents: ") + QString::number(events.size()) + u' ' +
         (events.isEmpty() ? QString() : events.first().path));
    if (onClaudeFiles_) {
        QStringList touched;
        const QString prefix = projects_ + u'/';
        for (const auto& e : events)
            if (e.path.startsWith(prefix) && e.path.endsWith(u".jsonl")) touched.append(e.path);
        if (!touched.isEmpty()) onClaudeFiles_(touched);
    }
    bool want = false, urgent = false;
    const auto ask = [&](bool u) {
        want = true;
        urgent = urgent || u;
    };
    for (const auto& e : events) {
        if (e.flags & (mustScan | rootChanged)) {
            statusDirty_.reset();
            grokDirty_ = true;
            // Folders that appeared since get their watches before the sweep: a file made
            // between a sweep and its folder's watch would be neither swept nor heard.
            startStream();
            sweep();
            needsProcess_ = true;
            ask(true);
            continue;
        }
        if (e.path.startsWith(statuses_ + u'/')) {
            QString name = e.path.mid(e.path.lastIndexOf(u'/') + 1);
            name.remove(QStringLiteral(".json"));
            bool ok = false;
            const qint64 v = name.toLongLong(&ok, 10);
            if (!name.isEmpty() && ok && v >= std::numeric_limits<qint32>::min() &&
                v <= std::numeric_limits<qint32>::max()) {
                const qint32 pid = qint32(v);
                if (statusDirty_) statusDirty_->insert(pid);
                const bool known = std::any_of(procs_.cbegin(), procs_.cend(),
                                               [pid](const AgentProcess& p) { return p.pid == pid; });
                if (!known || (e.flags & itemRemoved)) needsProcess_ = true;
            } else {
                statusDirty_.reset();
            }
            ask(true);
            continue;
        }
        if (e.path == opencodeDB_ || e.path == opencodeDB_ + QStringLiteral("-wal")) {
            opencodeDirty_ = true;
            ask(false);
            continue;
        }
        if (const auto key = CursorSessions::chatFolder(e.path, cursorChats_)) {
            cursorChatAt_.insert(*key, now());
            needsProcess_ = true;
            ask(false);
            continue;
        }
        if (e.path == grokActive_) {
            grokDirty_ = true;
            needsProcess_ = true;
            ask(true);
            continue;
        }
        if (classify(e.path)) {
            auto it = index_.find(e.path);
            if (it != index_.end()) {
                it->dirty = true;
                // A transcript written to with no process paired: its agent may have started
                // since the last listing (one that writes no status file), so it is looked
                // for, at most one listing every two seconds, before the quiet file can count
                // as finished.
                if (!pairedPaths_.contains(e.path)) needsProcess_ = true;
                ask(false);
            } else {
                const bool added = noteFile(e.path, true);
                if (added) needsProcess_ = true;
                ask(added);
            }
        }
    }
    if (want) scheduleRescan(urgent);
}

void SessionWatcher::Engine::aiderEvent(const QString& path, quint32 mask) {
    if (stopped_) return;
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        const auto it = aiderWatch_.find(path);
        if (it != aiderWatch_.end()) {
            if (files_) files_->remove(*it);
            aiderWds_.remove(*it);
            aiderWatch_.erase(it);
        }
        needsProcess_ = true;
    } else if (auto it = index_.find(path); it != index_.end()) {
        it->dirty = true;
    }
    scheduleRescan(false);
}

// ---------------------------------------------------------------------------------------------
// Scheduling

void SessionWatcher::Engine::scheduleRescan(bool urgent) {
    if (stopped_) return;
    ensureTimers();
    const qint64 delay = (urgent || eager_) ? 150 : 1500;
    const qint64 deadline = mono() + delay;
    if (rescanTimer_->isActive() && rescanAt_ <= deadline) return;
    rescanTimer_->start(int(delay));
    rescanAt_ = deadline;
}

void SessionWatcher::Engine::requestProcessScan() {
    const double t = now();
    if (t >= lastProcessAt_ + 2000) {
        needsProcess_ = false;
        scanProcesses(t);
        return;
    }
    if (!processTimer_->isActive()) processTimer_->start(int(lastProcessAt_ + 2000 - t));
}

void SessionWatcher::Engine::scanProcesses(double t) {
    lastProcessAt_ = t;
    counters_.processScans += 1;
    QList<AgentProcess> list = Processes::agents(sys_.listProcesses ? sys_.listProcesses() : QList<ProcLine>(), t);
    const auto hostMap = hosts_.hosts(list);
    for (auto& p : list) {
        p.cwd = sys_.cwdOf ? sys_.cwdOf(p.pid) : std::nullopt;
        const auto h = hostMap.constFind(p.pid);
        if (h != hostMap.constEnd()) p.host = *h;
    }
    procs_ = list;
    statusDirty_.reset();
    grokDirty_ = true;
    noteNewAgents();
    QList<qint32> pids;
    for (const auto& p : procs_)
        pids.append(p.pid);
    for (const auto& p : procs_)
        if (toolsUnlogged(p.agent)) pids.append(p.shellPids);
    watchExits(pids);
}

void SessionWatcher::Engine::noteNewAgents() {
    // Gemini CLI files its chats under a hash of the working folder.
    for (const auto& p : procs_) {
        if (p.agent != AgentKind::gemini || !p.cwd) continue;
        const QString hash = GeminiSessions::hash(*p.cwd);
        if (geminiCwds_.value(hash) == *p.cwd && geminiCwds_.contains(hash)) continue;
        geminiCwds_.insert(hash, *p.cwd);
        for (auto& e : index_)
            if (e.agent == AgentKind::gemini && GeminiSessions::locate(e.path, geminiTmp_) == hash)
                e.cwd = *p.cwd;
    }

    // Aider's history files, watched one by one.
    aiderFiles_.clear();
    for (const auto& p : procs_) {
        if (p.agent != AgentKind::aider || !p.cwd) continue;
        aiderFiles_.insert(p.pid, AiderSessions::historyFile(p.argv, *p.cwd, [](const QString& path) {
                               return QFileInfo::exists(path);
                           }));
    }
    QSet<QString> wanted;
    for (const auto& f : aiderFiles_)
        wanted.insert(f);
    for (auto it = aiderWatch_.begin(); it != aiderWatch_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        if (files_) files_->remove(*it);
        aiderWds_.remove(*it);
        it = aiderWatch_.erase(it);
    }
    for (const QString& path : wanted) {
        if (aiderWatch_.contains(path) || !files_) continue;
        const int wd = files_->add(path, kFileMask);
        if (wd < 0) continue;
        noteFile(path, true);
        aiderWatch_.insert(path, wd);
        aiderWds_.insert(wd, path);
    }

    // OpenCode's database is queried again when its processes move.
    QSet<QString> dirs;
    for (const auto& p : procs_)
        if (p.agent == AgentKind::opencode && p.cwd) dirs.insert(*p.cwd);
    if (dirs != opencodeDirs_) {
        opencodeDirs_ = dirs;
        opencodeDirty_ = true;
    }
}

void SessionWatcher::Engine::watchExits(const QList<qint32>& pids) {
    const QSet<qint32> wanted(pids.cbegin(), pids.cend());
    for (auto it = exitSources_.begin(); it != exitSources_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        it = exitSources_.erase(it);
    }
    for (qint32 pid : pids) {
        if (exitSources_.contains(pid)) continue;
        int error = 0;
        Subscription exit = ProcessExits::watch(pid, [this, pid] { onExit(pid); }, &error);
        if (!exit.isActive()) {
            // Gone between the listing and now: the same as an exit seen at once.
            if (error == ESRCH) QTimer::singleShot(0, this, [this, pid] { onExit(pid); });
            continue;
        }
        exitSources_.insert(pid, std::move(exit));
    }
}

void SessionWatcher::Engine::onExit(qint32 pid) {
    if (stopped_) return;
    exitSources_.remove(pid); // the subscription closes the descriptor
    needsProcess_ = true;
    scheduleRescan(true);
}

void SessionWatcher::Engine::armWake(std::optional<double> wakeAt, std::optional<double> bashCheck) {
    ensureTimers();
    wakeTimer_->stop();
    wakeBashCheck_.reset();
    std::optional<double> target;
    for (const auto& t : {wakeAt, bashCheck})
        if (t && (!target || *t < *target)) target = t;
    if (!target || stopped_) return;
    const double delay = std::max(0.0, std::floor(*target - now()));
    // Timers further out may fire a little late; near ones are kept precise.
    wakeTimer_->setTimerType(delay <= 10000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    wakeBashCheck_ = bashCheck;
    wakeTimer_->start(int(std::min(delay, double(std::numeric_limits<int>::max()))));
}

} // namespace vetra
