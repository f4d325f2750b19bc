#pragma once

#include "VetraCore/Support/ProcTable.h"

#include <optional>
#include <QString>

namespace vetra {

// The one reader of /proc: the whole table for host walks, one process's status line, its
// working folder, executable, command line and open files.
namespace ProcFS {

// The fields of /proc/<pid>/stat the app uses.
struct Stat {
    qint32 pid = 0;
    qint32 ppid = 0;
    QString name;     // the command name the kernel keeps (at most 15 bytes)
    qint64 ttyNr = 0; // the controlling terminal's device number; 0 without one
    qint64 startTicks = -1; // clock ticks from the machine's boot to the process's start
};

// Nothing when the process is gone or the line does not read.
std::optional<Stat> stat(qint32 pid, const QString& root = QStringLiteral("/proc"));
// Every process id listed under the root.
QList<qint32> pids(const QString& root = QStringLiteral("/proc"));
// Whether one of the process's open descriptors points under the path prefix
// ("/dev/video"). False when they cannot be read (another user's process).
bool holdsFileUnder(qint32 pid, const QString& prefix);

// Every process: parent, controlling terminal ("pts/N") and executable path. For scripts
// run by an interpreter (python, perl, node, ...) the script's path stands for the executable,
// so that a terminal written in Python is still recognised by its name.
ProcTable table(const QString& root = QStringLiteral("/proc"));
// Every process with its parent, start time and command line, in pid order: what
// "ps -axo pid,ppid,lstart,command" prints, read without starting a program.
QList<ProcLine> listing(const QString& root = QStringLiteral("/proc"));
std::optional<QString> cwd(qint32 pid);
// The executable's path (without a " (deleted)" mark), or nothing when it cannot be read.
std::optional<QString> exe(qint32 pid, const QString& root = QStringLiteral("/proc"));
// The arguments joined with single spaces, as ps prints a command line.
std::optional<QString> commandLine(qint32 pid);
// "pts/3", "tty2", or nothing, from the tty_nr field of /proc/<pid>/stat.
std::optional<QString> ttyName(qint64 ttyNr);

} // namespace ProcFS

} // namespace vetra
