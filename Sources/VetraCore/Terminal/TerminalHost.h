#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/ProcTable.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

// The terminals and editors that can host an agent on a Linux desktop. `app` stands for an
// agent inside tmux that no known window shows.
enum class HostKind {
    gnomeTerminal,
    konsole,
    xfce4Terminal,
    tilix,
    terminator,
    kitty,
    alacritty,
    wezterm,
    foot,
    ghostty,
    xterm,
    console, // GNOME Console and Ptyxis
    mateTerminal,
    vscode,
    cursor,
    windsurf,
    zed,
    app,
};

QString rawValue(HostKind kind);
std::optional<HostKind> parseHostKind(const QString& raw);
// Terminals (as opposed to editors with a built-in terminal, and `app`).
bool isTerminal(HostKind kind);

struct AppMatch {
    HostKind kind = HostKind::app;
    QString name;

    bool operator==(const AppMatch&) const = default;
};

// The host of one agent process.
struct DetectedHost {
    struct Tmux {
        qint32 serverPid = 0;
        qint32 panePid = 0; // the process directly under the server: the pane's first process
        bool operator==(const Tmux&) const = default;
    };

    HostKind kind = HostKind::app;
    QString app; // display name; empty for tmux that no known window shows
    std::optional<qint32> appPid;
    std::optional<QString> tty;
    std::optional<Tmux> tmux;

    bool operator==(const DetectedHost&) const = default;
};

struct TmuxPane {
    qint32 panePid = 0;
    QString paneId;
    QString session;
    bool operator==(const TmuxPane&) const = default;
};

struct TmuxClient {
    qint32 pid = 0;
    qint64 activity = 0;
    QString session;
    bool operator==(const TmuxClient&) const = default;
};

// What to do when the user opens a session.
struct OpenPlan {
    enum class Kind { show, refuse, resume, fresh };
    Kind kind = Kind::fresh;
    qint32 pid = 0; // for show

    static OpenPlan plan(const QString& id, const std::optional<LiveSession>& session);
    bool operator==(const OpenPlan&) const = default;
};

// The outcome of bringing a running session forward.
struct ShowResult {
    bool ok = false;
    QString app;
    bool exact = false;
    bool denied = false; // kept for callers; no Linux host refuses to be raised by permission
    bool noHost = false;
    bool gone = false;
    bool tmux = false;

    QString message(const QString& cwd) const;
    bool operator==(const ShowResult&) const = default;
};

// Pure rules for finding which terminal or editor shows an agent process, and the command
// lines that act on it.
namespace TerminalHost {

// "pid ppid tty comm" lines, as "ps -axo pid=,ppid=,tty=,comm=" prints them.
ProcTable parseProcTable(const QString& text);
// The process, its parent, and so on; stops before pid 1, at a loop, or after 64 rows.
QList<ProcRow> ancestry(const ProcTable& table, qint32 pid);
std::optional<AppMatch> appFromComm(const QString& comm);
std::optional<DetectedHost> detectHost(const QList<ProcRow>& chain,
                                       const std::optional<QList<ProcRow>>& clientChain = std::nullopt);
QList<ProcRow> tmuxClients(const ProcTable& table);
std::optional<DetectedHost> hostFromTable(const ProcTable& table, qint32 pid);
SessionHost sessionHost(const std::optional<DetectedHost>& host);
// Whether one tab of the host can be selected on its own. No Linux terminal allows that
// without its own remote-control setup, so the window is raised instead.
bool canPickTab(const DetectedHost& host);
QList<TmuxPane> parseTmuxPanes(const QString& text);
QList<TmuxClient> parseTmuxClients(const QString& text);
// "-L name" or "-S path" from the tmux server's command line.
QStringList tmuxSocketArgs(const QString& commandLine);
// "/dev/pts/3" for "pts/3".
std::optional<QString> ttyDevice(const std::optional<QString>& tty);
QString shellQuote(const QString& text);
// A folder as a program's operand: a relative one that begins with "-" gets "./" in front, so
// that no program takes it for an option.
QString folderOperand(const QString& folder);
// Whether `resumeCommand` resumes the session of that id, rather than starting the agent
// afresh in the folder.
bool resumes(const QString& id);
QString resumeCommand(AgentKind agent, const QString& id, const QString& cwd);
// Program and arguments that open a new window of the terminal running `script` with
// /bin/sh; nothing for hosts that are not terminals (the caller then uses the default one).
std::optional<QStringList> newWindowCommand(HostKind kind, const QString& script);
// Debian's default terminal, which every registered terminal must accept "-e" for.
QStringList defaultTerminalCommand(const QString& script);
// The helper script that runs `command` in the new window: it removes itself and its
// private folder first, then runs the command and stays in the user's login shell.
QByteArray helperScript(const QString& command, const QString& scriptPath);

} // namespace TerminalHost

} // namespace vetra
