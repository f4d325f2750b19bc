#pragma once

// The watcher's state and work, confined to its thread. Private to the watcher's sources.

#include "VetraNative/Sessions/SessionWatcher.h"

#include "VetraCore/Sessions/Assembler.h"
#include "VetraCore/Sessions/GrokSessions.h"
#include "VetraCore/Terminal/HostCache.h"
#include "VetraCore/Support/FileWatcher.h"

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
    std::optional<HostKind> lastTerminal() const { return hosts_.lastTerminal(); }
    Stats stats() const { return counters_; }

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
    // Watches the nearest folder above a missing root; true when the folder below it on the
    // way to the root appeared before that watch could hear it.
    bool watchAbove(const QString& root);
    // Watches every root there is and the way to those that are not; true when a way grew
    // while it was being watched.
    bool watchRoots();
    bool isDir(const QString& path) const;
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

    double now() const { return sys_.now(); }
    qint64 mono() const { return clock_.elapsed(); }

    SessionHomes homes_;
    Publish publish_;
    ClaudeFiles onClaudeFiles_;
    System sys_;
    QElapsedTimer clock_;
    bool stopped_ = false;
    bool started_ = false;

    QString projects_, statuses_, codexRoot_, grokHome_, grokRoot_, grokActive_, cursorHome_, cursorProjects_,
        cursorChats_, geminiHome_, geminiTmp_, opencodeData_, opencodeDB_;

    QHash<QString, IndexedTranscript> index_;
    QList<AgentProcess> procs_;
    QHash<qint32, CliStatusFile> cliFiles_;
    std::optional<QSet<qint32>> statusDirty_;
    bool grokDirty_ = true;
    QList<GrokSessions::Active> grokOpen_;
    QHash<QString, Derive::WaitHold> holds_;
    QHash<QString, QString> geminiCwds_;
    QHash<QString, QString> cursorCwds_;
    QHash<QString, double> cursorChatAt_;
    QHash<qint32, QString> aiderFiles_;
    QHash<QString, int> aiderWatch_; // path to inotify watch
    QHash<QString, IndexedTranscript> opencode_;
    bool opencodeDirty_ = true;
    QSet<QString> opencodeDirs_;
    double lastProcessAt_ = 0;
    QSet<QString> pairedPaths_; // transcripts the last recompute paired with a live process
    QList<LiveSession> current_;
    HostCache hosts_;

    // inotify: one watcher, one watch per folder.
    FileWatcher* files_ = nullptr;
    Subscription fileEvents_;
    QHash<int, QString> wdPath_;
    QSet<int> rootWds_;
    QSet<QString> everRoots_; // every root watched so far, to notice one coming back
    QHash<int, int> wdDepth_; // how many folder levels below a watched folder are watched too
    QHash<int, QString> aiderWds_;
    QList<FsEvent> pendingEvents_;
    QTimer* latencyTimer_ = nullptr;
    bool watchLimitLogged_ = false;

    QHash<qint32, Subscription> exitSources_; // pidfd watches of the agent processes

    QTimer* wakeTimer_ = nullptr;
    std::optional<double> wakeBashCheck_;
    QTimer* rescanTimer_ = nullptr;
    qint64 rescanAt_ = 0;
    bool eager_ = false;
    bool needsProcess_ = false;
    QTimer* processTimer_ = nullptr;

    Stats counters_;
};

} // namespace vetra
