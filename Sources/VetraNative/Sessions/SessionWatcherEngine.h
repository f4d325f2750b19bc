#pragma once

// The watcher's state and work, confined to its thread. Private to the watcher's sources.

#include "VetraNative/Sessions/SessionWatcher.h"

#include "VetraCore/Sessions/Assembler.h"
#include "VetraCore/Sessions/GrokSessions.h"
#include "VetraCore/Terminal/HostCache.h"
#include "VetraNative/Platform/FileWatcher.h"

#include <memory>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>

class QTimer;

namespace vetra {

class SessionWatcher::Engine : public QObject {
public:
    Engine(SessionHomes homes, Publish publish, ClaudeFiles onClaudeFiles, System system);
    ~Engine() override;

    void start();
    void setEager(bool eager);
    void stop();
    std::optional<LiveSession> freshSession(const QString& id);
    std::optional<HostKind> lastTerminal() const { return hosts.lastTerminal(); }
    Stats stats() const { return counters; }

    // Flags of one file event, as far as the handling cares.
    enum EventFlag : quint32 { mustScan = 0x1, rootChanged = 0x20, itemRemoved = 0x200 };
    struct FsEvent {
        QString path;
        quint32 flags = 0;
        bool operator==(const FsEvent&) const = default;
    };

private:
    // Events and scheduling.
    void startStream();
    void addWatches(const QString& dir, int depth, bool isRoot);
    void watchAbove(const QString& root);
    void readEvents(const QList<FileWatcher::Event>& events);
    void flushEvents();
    void handle(const QList<FsEvent>& events);
    void scheduleRescan(bool urgent);
    void requestProcessScan();
    void scanProcesses(double now);
    void noteNewAgents();
    void watchExits(const QList<qint32>& pids);
    void onExit(qint32 pid);
    void armWake(std::optional<double> wakeAt, std::optional<double> bashCheck);
    void aiderEvent(const QString& path, quint32 mask);
    void ensureTimers();

    // The transcript index.
    struct Classified {
        AgentKind agent;
        std::optional<QString> slug;
    };
    std::optional<Classified> classify(const QString& path) const;
    bool noteFile(const QString& path, bool fresh);
    void sweep();
    QStringList codexDays() const;
    QString cursorCwd(const QString& slug);
    std::optional<QString> geminiCwd(const QString& path);

    // The recompute.
    void recompute();
    void readStatuses();
    QList<IndexedTranscript> cursorEntries() const;
    std::optional<double> bashNeedsSnapshot(const QList<IndexedTranscript>& entries, double now) const;
    void fold(IndexedTranscript& e);

    double now() const { return sys.now(); }
    qint64 mono() const { return clock.elapsed(); }

    SessionHomes homes;
    Publish publish;
    ClaudeFiles onClaudeFiles;
    System sys;
    QElapsedTimer clock;
    bool stopped = false;
    bool started = false;

    QString projects, statuses, codexRoot, grokHome, grokRoot, grokActive, cursorHome, cursorProjects,
        cursorChats, geminiHome, geminiTmp, opencodeData, opencodeDB;

    QHash<QString, IndexedTranscript> index;
    QList<AgentProcess> procs;
    QHash<qint32, CliStatusFile> cliFiles;
    std::optional<QSet<qint32>> statusDirty;
    bool grokDirty = true;
    QList<GrokSessions::Active> grokOpen;
    QHash<QString, Derive::WaitHold> holds;
    QHash<QString, QString> geminiCwds;
    QHash<QString, QString> cursorCwds;
    QHash<QString, double> cursorChatAt;
    QHash<qint32, QString> aiderFiles;
    QHash<QString, int> aiderWatch; // path to inotify watch
    QHash<QString, IndexedTranscript> opencode;
    bool opencodeDirty = true;
    QSet<QString> opencodeDirs;
    double lastProcessAt = 0;
    QList<LiveSession> current;
    HostCache hosts;

    // inotify: one watcher, one watch per folder.
    FileWatcher* files = nullptr;
    Subscription fileEvents;
    QHash<int, QString> wdPath;
    QSet<int> rootWds;
    QSet<QString> everRoots; // every root watched so far, to notice one coming back
    QHash<int, int> wdDepth; // how many folder levels below a watched folder are watched too
    QHash<int, QString> aiderWds;
    QList<FsEvent> pendingEvents;
    QTimer* latencyTimer = nullptr;
    bool watchLimitLogged = false;

    QHash<qint32, Subscription> exitSources; // pidfd watches of the agent processes

    QTimer* wakeTimer = nullptr;
    std::optional<double> wakeBashCheck;
    QTimer* rescanTimer = nullptr;
    qint64 rescanAt = 0;
    bool eager = false;
    bool needsProcess = false;
    QTimer* processTimer = nullptr;

    Stats counters;
};

} // namespace vetra
