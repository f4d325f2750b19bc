#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// One running coding-agent command-line tool, as the process listing shows it and as the
// watcher completes it (folder, host, session id).
struct AgentProcess {
    qint32 pid = 0;
    AgentKind agent = AgentKind::claude;
    double startedAt = 0; // ms since 1970; the scan time when the listing's start did not parse
    QString argv;         // the whole command line as listed
    std::optional<QString> resumeId;
    std::optional<QString> cwd;
    std::optional<int> shells; // tool shells directly under it; absent without a parent column
    QList<qint32> shellPids;
    std::optional<SessionHost> host;
    std::optional<QString> sessionId;

    bool operator==(const AgentProcess&) const = default;
};

// The small status file Claude Code keeps for each of its processes ("<pid>.json").
struct CliStatusFile {
    qint32 pid = 0;
    std::optional<QString> sessionId;
    std::optional<double> startedAt;
    std::optional<QString> status;
    std::optional<QString> waitingFor;
    std::optional<double> statusAt; // "statusUpdatedAt"

    bool operator==(const CliStatusFile&) const = default;
};

// What pairing needs to know of one transcript.
struct TranscriptRef {
    QString id;
    QString path;
    AgentKind agent = AgentKind::claude;
    QString cwd;
    double mtimeMs = 0;
    std::optional<QString> slug;

    bool operator==(const TranscriptRef&) const = default;
};

// One candidate session: a process, a transcript, or both.
struct Pairing {
    std::optional<AgentProcess> proc;
    std::optional<TranscriptRef> transcript;
    std::optional<bool> exact; // absent unless both sides are present

    bool operator==(const Pairing&) const = default;
};

} // namespace vetra
