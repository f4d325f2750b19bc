#pragma once

#include <optional>
#include <QHash>
#include <QString>

namespace vetra {

// One process as the host walk needs it.
struct ProcRow {
    qint32 pid = 0;
    qint32 ppid = 0;
    std::optional<QString> tty; // "pts/3"; absent without a controlling terminal
    QString comm;               // executable path (the script for interpreters)
    // `comm` is the script argument an interpreter runs: a path the process chose for
    // itself, which names the host but is never a program to run.
    bool byScript = false;

    bool operator==(const ProcRow&) const = default;
};

using ProcTable = QHash<qint32, ProcRow>;

// One process as a process listing shows it.
struct ProcLine {
    qint32 pid = 0;
    qint32 ppid = 0;
    std::optional<double> startedAt; // ms since 1970; absent when it could not be read
    QString command;                 // the arguments joined with single spaces; "[name]" without any

    bool operator==(const ProcLine&) const = default;
};

} // namespace vetra
