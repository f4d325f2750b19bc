#pragma once

#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Terminal/TerminalHost.h"
#include "VetraNative/Terminal/WindowActivator.h"

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

class SerialQueue;

// Acts on a session's terminal: brings the window (and tmux pane) that shows a running agent
// forward, or starts the agent again in a new terminal window. Every call blocks on child
// processes; run it from background work only.
class TerminalOpener {
public:
    struct Outcome {
        bool ok = false;
        QString text; // the sentence for the user, never empty
    };

    // The outside world, replaceable in tests.
    struct System {
        std::function<ProcTable()> procTable;
        std::function<std::optional<QString>(qint32)> commandLine;
        std::function<ChildProcess::Result(const QString& program, const QStringList& args, double timeout)>
            run;
        // Starts a program that outlives us (a terminal window); true when it started.
        std::function<bool(const QString& program, const QStringList& args)> startDetached;
        // A program's path on PATH, or nothing.
        std::function<std::optional<QString>(const QString& name)> findExecutable;
        std::shared_ptr<WindowActivator> activator;
        QString tempRoot; // where the private folder of a resume script goes
    };
    static System realSystem();

    explicit TerminalOpener(System system = realSystem());
    // The one queue terminals are found and raised on, one at a time, off the main thread
    // ("app.pindle.terminal").
    static SerialQueue& queue();

    // The tmux programs to try for a server: the server's own executable (never a script an
    // interpreter runs), then tmux on PATH.
    QStringList tmuxBinaries(const ProcRow& server) const;
    std::pair<bool, QString> tmux(const ProcRow& server, const QStringList& socketArgs,
                                  const QStringList& args) const;
    bool activate(const DetectedHost& host, const ProcTable& table) const;
    ShowResult show(qint32 pid) const;
    // Runs a shell command line in a new terminal window; gives whether it started and the
    // terminal's name.
    std::pair<bool, QString> run(const QString& command, std::optional<HostKind> preferred) const;
    Outcome open(const QString& id, AgentKind agent, QString cwd, const std::optional<LiveSession>& fresh,
                 std::optional<HostKind> preferred) const;

private:
    System sys_;
};

} // namespace vetra
