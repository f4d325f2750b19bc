#include "VetraNative/Sessions/SessionWatcher.h"

#include "VetraNative/Sessions/SessionWatcherEngine.h"
#include "VetraNative/Platform/FileWatcher.h"
#include "VetraNative/Platform/ProcFS.h"
#include "VetraNative/Platform/ProcessExits.h"

#include "VetraCore/Sessions/AiderSessions.h"
#include "VetraCore/Sessions/CursorSessions.h"
#include "VetraCore/Sessions/GeminiSessions.h"
#include "VetraCore/Sessions/Processes.h"
#include "VetraCore/Support/ChildProcess.h"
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
    s.listProcesses = [] {
        const auto r = ChildProcess::run(QStringLiteral("/bin/ps"), Processes::listArgs(), std::nullopt,
                                         std::nullopt, 10, false);
        return r.out;
    };
    s.cwdOf = [](qint32 pid) { return ProcFS::cwd(pid); };
    s.procTable = [] { return ProcFS::table(); };
    s.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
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
    : homes(std::move(h)), publish(std::move(p)), onClaudeFiles(std::move(c)), sys(std::move(s)),
      hosts(sys.procTable) {
    clock.start();
    projects = joined(homes.claude, QStringLiteral("projects"));
    statuses = joined(homes.claude, QStringLiteral("sessions"));
    codexRoot = joined(homes.codex, QStringLiteral("sessions"));
    grokHome = homes.grok;
    grokRoot = joined(homes.grok, QStringLiteral("sessions"));
    grokActive = joined(homes.grok, QStringLiteral("active_sessions.json"));
    cursorHome = homes.cursor;
    cursorProjects = joined(homes.cursor, QStringLiteral("projects"));
    cursorChats = joined(homes.cursor, QStringLiteral("chats"));
    geminiHome = homes.gemini;
    geminiTmp = joined(homes.gemini, QStringLiteral("tmp"));
    opencodeData = homes.opencode;
    opencodeDB = joined(homes.opencode, QStringLiteral("opencode.db"));
}

SessionWatcher::Engine::~Engine() { stop(); }

void SessionWatcher::Engine::ensureTimers() {
    if (rescanTimer) return;
    rescanTimer = new QTimer(this);
    rescanTimer->setSingleShot(true);
    rescanTimer->setTimerType(Qt::PreciseTimer);
    connect(rescanTimer, &QTimer::timeout, this, [this] {
        rescanAt = 0;
        if (needsProcess) requestProcessScan();
        recompute();
    });
    processTimer = new QTimer(this);
    processTimer->setSingleShot(true);
    processTimer->setTimerType(Qt::CoarseTimer);
    connect(processTimer, &QTimer::timeout, this, [this] {
        needsProcess = false;
        scanProcesses(now());
        recompute();
    });
    wakeTimer = new QTimer(this);
    wakeTimer->setSingleShot(true);
    connect(wakeTimer, &QTimer::timeout, this, [this] {
        const auto check = wakeBashCheck;
        wakeBashCheck.reset();
        if (check && *check <= now() + 60) {
            needsProcess = true;
            requestProcessScan();
        }
        recompute();
    });
    latencyTimer = new QTimer(this);
    latencyTimer->setSingleShot(true);
    connect(latencyTimer, &QTimer::timeout, this, [this] {
        if (!pendingEvents.isEmpty()) {
            flushEvents();
            latencyTimer->start(500);
        }
    });
}

void SessionWatcher::Engine::start() {
    if (started || stopped) return;
    started = true;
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
    if (value == eager) return;
    eager = value;
    if (eager && rescanTimer && rescanTimer->isActive()) scheduleRescan(true);
}

void SessionWatcher::Engine::stop() {
    stopped = true;
    fileEvents.cancel();
    delete files;
    files = nullptr;
    wdPath.clear();
    rootWds.clear();
    wdDepth.clear();
    aiderWds.clear();
    aiderWatch.clear();
    pendingEvents.clear();
    exitSources.clear();
    for (QTimer* t : {wakeTimer, processTimer, rescanTimer, latencyTimer})
        if (t) t->stop();
}

std::optional<LiveSession> SessionWatcher::Engine::freshSession(const QString& id) {
    if (stopped) return std::nullopt;
    ensureTimers();
    scanProcesses(now());
    recompute();
    for (const auto& s : current)
        if (s.id == id) return s;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// File events

void SessionWatcher::Engine::startStream() {
    if (stopped) return;
    if (!files) {
        files = new FileWatcher(this);
        if (!files->ok()) {
            VLOG(QStringLiteral("sessions: no inotify (") + QString::fromLocal8Bit(strerror(errno)) + u')');
            delete files;
            files = nullptr;
            return;
        }
        fileEvents = files->listen([this](const QList<FileWatcher::Event>& events) { readEvents(events); });
    }
    const auto exists = [](const QString& p) { return QFileInfo(p).isDir(); };
    // Each root is watched down to the deepest folder that can hold a followed file, and no
    // further: sub-agent folders and tool caches would only spend the user's watch limit.
    struct Root {
        QString path;
        int depth;
    };
    QList<Root> roots;
    if (exists(projects)) roots.append({projects, 1});         // projects/<project>/<id>.jsonl
    if (exists(statuses)) roots.append({statuses, 0});         // sessions/<pid>.json
    if (exists(codexRoot)) roots.append({codexRoot, 3});       // sessions/<yyyy>/<mm>/<dd>/
    if (exists(grokHome)) roots.append({grokHome, 3});         // sessions/<folder>/<id>/events.jsonl
    if (exists(opencodeData)) roots.append({opencodeData, 0}); // opencode.db and its log
    bool cursorAny = false;
    if (exists(cursorProjects)) {
        roots.append({cursorProjects, 3}); // projects/<slug>/agent-transcripts/<id>/
        cursorAny = true;
    }
    if (exists(cursorChats)) {
        roots.append({cursorChats, 2}); // chats/<digest>/<chat>/store.db
        cursorAny = true;
    }
    if (!cursorAny && exists(cursorHome)) roots.append({cursorHome, 0});
    if (exists(geminiTmp))
        roots.append({geminiTmp, 2}); // tmp/<hash>/chats/
    else if (exists(geminiHome))
        roots.append({geminiHome, 0});
    if (roots.isEmpty() && exists(homes.claude)) roots.append({homes.claude, 0});
    for (const auto& r : roots) {
        addWatches(r.path, r.depth, true);
        everRoots.insert(r.path);
    }
    // A watch ends with its folder, so a root that was removed would never be seen again.
    for (const QString& r : std::as_const(everRoots))
        if (!exists(r)) watchAbove(r);
}

void SessionWatcher::Engine::watchAbove(const QString& root) {
    QString dir = root;
    while (files && dir != u"/") {
        const qsizetype slash = dir.lastIndexOf(u'/');
        if (slash < 0) return;
        dir = slash == 0 ? QStringLiteral("/") : dir.left(slash);
        // Added to whatever watch the folder already has, never narrowing it.
        const int wd = files->add(dir, IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                           IN_MASK_ADD);
        if (wd < 0) continue; // gone as well: look further up
        if (!wdPath.contains(wd)) {
            counters.watches += 1;
            wdPath.insert(wd, dir);
            wdDepth.insert(wd, 0);
        }
        // Losing this folder too means looking from further up.
        rootWds.insert(wd);
        return;
    }
}

void SessionWatcher::Engine::addWatches(const QString& dir, int depth, bool isRoot) {
    if (!files) return;
    const int wd = files->add(dir, kDirMask);
    if (wd < 0) {
        if (!watchLimitLogged && errno == ENOSPC) {
            watchLimitLogged = true;
            VLOG(QStringLiteral("sessions: inotify watch limit reached at ") + dir);
        }
        return;
    }
    if (!wdPath.contains(wd)) counters.watches += 1;
    wdPath.insert(wd, dir);
    wdDepth.insert(wd, depth);
    if (isRoot) rootWds.insert(wd);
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
            pendingEvents.append({QString(), mustScan});
            any = true;
            continue;
        }
        if (const auto a = aiderWds.constFind(ev.watch); a != aiderWds.constEnd()) {
            const QString path = *a;
            if (ev.mask & IN_IGNORED) {
                aiderWds.remove(ev.watch);
                continue;
            }
            aiderEvent(path, ev.mask);
            continue;
        }
        const auto dirIt = wdPath.constFind(ev.watch);
        if (dirIt == wdPath.constEnd()) continue;
        const QString dir = *dirIt;
        if (ev.mask & IN_IGNORED) {
            wdPath.remove(ev.watch);
            wdDepth.remove(ev.watch);
            rootWds.remove(ev.watch);
            counters.watches -= 1;
            continue;
        }
        const QString path = ev.name.isEmpty() ? dir : dir + u'/' + ev.name;
        if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            if (rootWds.contains(ev.watch)) {
                pendingEvents.append({dir, rootChanged});
                any = true;
            }
            continue;
        }
        if (ev.mask & IN_ISDIR) {
            // Files made in a new folder before its watch existed are found by a sweep.
            const int depth = wdDepth.value(ev.watch);
            const bool made = ev.mask & (IN_CREATE | IN_MOVED_TO);
            if (made && depth > 0) {
                addWatches(path, depth - 1, false);
                pendingEvents.append({path, mustScan});
                any = true;
            } else if (made && std::any_of(everRoots.cbegin(), everRoots.cend(), [&](const QString& r) {
                           return r == path || r.startsWith(path + u'/');
                       })) {
                // A removed root, or a folder on the way to it, is back: the sweep watches it again.
                pendingEvents.append({path, mustScan});
                any = true;
            }
            continue;
        }
        const quint32 flags = (ev.mask & (IN_DELETE | IN_MOVED_FROM)) ? quint32(itemRemoved) : 0u;
        const FsEvent e{path, flags};
        if (pendingEvents.isEmpty() || !(pendingEvents.last() == e)) pendingEvents.append(e);
        any = true;
    }
    if (!any || stopped) return;
    // File events reach the handler at once after a quiet spell, then at most every 0.5 s.
    if (!latencyTimer->isActive()) {
        flushEvents();
        latencyTimer->start(500);
    }
}

void SessionWatcher::Engine::flushEvents() {
    QList<FsEvent> batch;
    batch.swap(pendingEvents);
    if (!batch.isEmpty()) handle(batch);
}

void SessionWatcher::Engine::handle(const QList<FsEvent>& events) {
    if (stopped) return;
    VLOG(QStringLiteral("fsevents: ") + QString::number(events.size()) + u' ' +
         (events.isEmpty() ? QString() : events.first().path));
    if (onClaudeFiles) {
        QStringList touched;
        const QString prefix = projects + u'/';
        for (const auto& e : events)
            if (e.path.startsWith(prefix) && e.path.endsWith(u".jsonl")) touched.append(e.path);
        if (!touched.isEmpty()) onClaudeFiles(touched);
    }
    bool want = false, urgent = false;
    const auto ask = [&](bool u) {
        want = true;
        urgent = urgent || u;
    };
    for (const auto& e : events) {
        if (e.flags & (mustScan | rootChanged)) {
            statusDirty.reset();
            grokDirty = true;
            sweep();
            startStream(); // folders that appeared since get their watches
            needsProcess = true;
            ask(true);
            continue;
        }
        if (e.path.startsWith(statuses + u'/')) {
            QString name = e.path.mid(e.path.lastIndexOf(u'/') + 1);
            name.remove(QStringLiteral(".json"));
            bool ok = false;
            const qint64 v = name.toLongLong(&ok, 10);
            if (!name.isEmpty() && ok && v >= std::numeric_limits<qint32>::min() &&
                v <= std::numeric_limits<qint32>::max()) {
                const qint32 pid = qint32(v);
                if (statusDirty) statusDirty->insert(pid);
                const bool known = std::any_of(procs.cbegin(), procs.cend(),
                                               [pid](const AgentProcess& p) { return p.pid == pid; });
                if (!known || (e.flags & itemRemoved)) needsProcess = true;
            } else {
                statusDirty.reset();
            }
            ask(true);
            continue;
        }
        if (e.path == opencodeDB || e.path == opencodeDB + QStringLiteral("-wal")) {
            opencodeDirty = true;
            ask(false);
            continue;
        }
        if (const auto key = CursorSessions::chatFolder(e.path, cursorChats)) {
            cursorChatAt.insert(*key, now());
            needsProcess = true;
            ask(false);
            continue;
        }
        if (e.path == grokActive) {
            grokDirty = true;
            needsProcess = true;
            ask(true);
            continue;
        }
        if (classify(e.path)) {
            auto it = index.find(e.path);
            if (it != index.end()) {
                it->dirty = true;
                ask(false);
            } else {
                const bool added = noteFile(e.path, true);
                if (added) needsProcess = true;
                ask(added);
            }
        }
    }
    if (want) scheduleRescan(urgent);
}

void SessionWatcher::Engine::aiderEvent(const QString& path, quint32 mask) {
    if (stopped) return;
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        const auto it = aiderWatch.find(path);
        if (it != aiderWatch.end()) {
            if (files) files->remove(*it);
            aiderWds.remove(*it);
            aiderWatch.erase(it);
        }
        needsProcess = true;
    } else if (auto it = index.find(path); it != index.end()) {
        it->dirty = true;
    }
    scheduleRescan(false);
}

// ---------------------------------------------------------------------------------------------
// Scheduling

void SessionWatcher::Engine::scheduleRescan(bool urgent) {
    if (stopped) return;
    ensureTimers();
    const qint64 delay = (urgent || eager) ? 150 : 1500;
    const qint64 deadline = mono() + delay;
    if (rescanTimer->isActive() && rescanAt <= deadline) return;
    rescanTimer->start(int(delay));
    rescanAt = deadline;
}

void SessionWatcher::Engine::requestProcessScan() {
    const double t = now();
    if (t >= lastProcessAt + 2000) {
        needsProcess = false;
        scanProcesses(t);
        return;
    }
    if (!processTimer->isActive()) processTimer->start(int(lastProcessAt + 2000 - t));
}

void SessionWatcher::Engine::scanProcesses(double t) {
    lastProcessAt = t;
    counters.processScans += 1;
    const QString listing = sys.listProcesses ? sys.listProcesses() : QString();
    QList<AgentProcess> list = Processes::parseList(listing, t);
    const auto hostMap = hosts.hosts(list);
    for (auto& p : list) {
        p.cwd = sys.cwdOf ? sys.cwdOf(p.pid) : std::nullopt;
        const auto h = hostMap.constFind(p.pid);
        if (h != hostMap.constEnd()) p.host = *h;
    }
    procs = list;
    statusDirty.reset();
    grokDirty = true;
    noteNewAgents();
    QList<qint32> pids;
    for (const auto& p : procs)
        pids.append(p.pid);
    for (const auto& p : procs)
        if (toolsUnlogged(p.agent)) pids.append(p.shellPids);
    watchExits(pids);
}

void SessionWatcher::Engine::noteNewAgents() {
    // Gemini CLI files its chats under a hash of the working folder.
    for (const auto& p : procs) {
        if (p.agent != AgentKind::gemini || !p.cwd) continue;
        const QString hash = GeminiSessions::hash(*p.cwd);
        if (geminiCwds.value(hash) == *p.cwd && geminiCwds.contains(hash)) continue;
        geminiCwds.insert(hash, *p.cwd);
        for (auto& e : index)
            if (e.agent == AgentKind::gemini && GeminiSessions::locate(e.path, geminiTmp) == hash)
                e.cwd = *p.cwd;
    }

    // Aider's history files, watched one by one.
    aiderFiles.clear();
    for (const auto& p : procs) {
        if (p.agent != AgentKind::aider || !p.cwd) continue;
        aiderFiles.insert(p.pid, AiderSessions::historyFile(p.argv, *p.cwd, [](const QString& path) {
                              return QFileInfo::exists(path);
                          }));
    }
    QSet<QString> wanted;
    for (const auto& f : aiderFiles)
        wanted.insert(f);
    for (auto it = aiderWatch.begin(); it != aiderWatch.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        if (files) files->remove(*it);
        aiderWds.remove(*it);
        it = aiderWatch.erase(it);
    }
    for (const QString& path : wanted) {
        if (aiderWatch.contains(path) || !files) continue;
        const int wd = files->add(path, kFileMask);
        if (wd < 0) continue;
        noteFile(path, true);
        aiderWatch.insert(path, wd);
        aiderWds.insert(wd, path);
    }

    // OpenCode's database is queried again when its processes move.
    QSet<QString> dirs;
    for (const auto& p : procs)
        if (p.agent == AgentKind::opencode && p.cwd) dirs.insert(*p.cwd);
    if (dirs != opencodeDirs) {
        opencodeDirs = dirs;
        opencodeDirty = true;
    }
}

void SessionWatcher::Engine::watchExits(const QList<qint32>& pids) {
    const QSet<qint32> wanted(pids.cbegin(), pids.cend());
    for (auto it = exitSources.begin(); it != exitSources.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        it = exitSources.erase(it);
    }
    for (qint32 pid : pids) {
        if (exitSources.contains(pid)) continue;
        int error = 0;
        Subscription exit = ProcessExits::watch(pid, [this, pid] { onExit(pid); }, &error);
        if (!exit.isActive()) {
            // Gone between the listing and now: the same as an exit seen at once.
            if (error == ESRCH) QTimer::singleShot(0, this, [this, pid] { onExit(pid); });
            continue;
        }
        exitSources.insert(pid, std::move(exit));
    }
}

void SessionWatcher::Engine::onExit(qint32 pid) {
    if (stopped) return;
    exitSources.remove(pid); // the subscription closes the descriptor
    needsProcess = true;
    scheduleRescan(true);
}

void SessionWatcher::Engine::armWake(std::optional<double> wakeAt, std::optional<double> bashCheck) {
    ensureTimers();
    wakeTimer->stop();
    wakeBashCheck.reset();
    std::optional<double> target;
    for (const auto& t : {wakeAt, bashCheck})
        if (t && (!target || *t < *target)) target = t;
    if (!target || stopped) return;
    const double delay = std::max(0.0, std::floor(*target - now()));
    // Timers further out may fire a little late; near ones are kept precise.
    wakeTimer->setTimerType(delay <= 10000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    wakeBashCheck = bashCheck;
    wakeTimer->start(int(std::min(delay, double(std::numeric_limits<int>::max()))));
}

} // namespace vetra
