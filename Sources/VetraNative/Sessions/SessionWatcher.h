#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Terminal/TerminalHost.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

class SerialQueue;

// The agent tools' home folders the watcher follows.
struct SessionHomes {
    QString claude;
    QString codex;
    QString grok;
    QString cursor;
    QString gemini;
    QString opencode; // OpenCode's data folder

    // VETRA_CLAUDE_HOME and friends, else the tools' usual folders under the home folder.
    static SessionHomes fromEnvironment();
};

// Turns file events under the agent homes and changes in the process table into new lists
// of live sessions. All of its state lives on its own thread ("vetra.sessions"); lists are
// handed to `publish` on that thread whenever they change for the user.
class SessionWatcher {
public:
    using Publish = std::function<void(const QList<LiveSession>&)>;
    using ClaudeFiles = std::function<void(const QStringList&)>;

    // The outside world, replaceable in tests.
    struct System {
        std::function<QList<ProcLine>()> listProcesses; // every process, as a listing shows it
        std::function<std::optional<QString>(qint32)> cwdOf;
        std::function<ProcTable()> procTable;
        std::function<double()> now; // ms since 1970
        std::function<bool(const QString&)> isDir; // whether a folder is there
        QString userHome;
    };
    static System realSystem();

    // What the watcher has done so far, for diagnostics and measurements.
    struct Stats {
        qint64 transcriptBytesRead = 0;
        int processScans = 0;
        int recomputes = 0;
        int sweeps = 0;
        int publishes = 0;
        int watches = 0;
    };

    SessionWatcher(SessionHomes homes, Publish publish, ClaudeFiles onClaudeFiles = {},
                   System system = realSystem());
    ~SessionWatcher();
    SessionWatcher(const SessionWatcher&) = delete;
    SessionWatcher& operator=(const SessionWatcher&) = delete;

    // Sweeps the homes, lists processes, publishes the first list and starts watching.
    void start();
    // While the agents screen shows, rescans come sooner.
    void setEager(bool eager);
    // Stops every watch and timer; waits for the watcher's thread to finish what it does.
    void stop();
    // Lists processes now, recomputes, and gives the session with that id, if any.
    // Blocks for up to a process listing; never call it from the main thread.
    std::optional<LiveSession> freshSession(const QString& id);
    // The last terminal seen hosting an agent.
    std::optional<HostKind> lastTerminal();
    Stats stats();

private:
    class Engine;
    std::unique_ptr<SerialQueue> queue_;
    Engine* engine_ = nullptr;
};

} // namespace vetra
