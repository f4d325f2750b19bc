#pragma once

#include "VetraCore/Terminal/TerminalHost.h"

#include <optional>
#include <QString>

namespace vetra {

// Process facts from /proc: the whole table for host walks, a process's working folder,
// executable and command line.
namespace ProcFS {

// Every process: parent, controlling terminal ("pts/N") and executable path. For scripts
// run by an interpreter (python, perl, node, ...) the script's path stands for the executable,
// so that a terminal written in Python is still recognised by its name.
ProcTable table(const QString& root = QStringLiteral("/proc"));
std::optional<QString> cwd(qint32 pid);
std::optional<QString> exe(qint32 pid);
// The arguments joined with single spaces, as ps prints a command line.
std::optional<QString> commandLine(qint32 pid);
// "pts/3", "tty2", or nothing, from the tty_nr field of /proc/<pid>/stat.
std::optional<QString> ttyName(qint64 ttyNr);

} // namespace ProcFS

} // namespace vetra
