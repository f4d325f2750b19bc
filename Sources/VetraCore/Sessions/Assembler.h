#pragma once

#include "VetraCore/Sessions/AgentProcess.h"
#include "VetraCore/Sessions/Derive.h"
#include "VetraCore/Sessions/TranscriptState.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QString>

namespace vetra {

// One entry of the watcher's transcript index.
struct IndexedTranscript {
    QString path; // the file, or the key that stands for an entry without a file
    QString id;
    AgentKind agent = AgentKind::claude;
    double mtimeMs = 0;
    qint64 size = 0;
    std::optional<TranscriptState> state;
    QString cwd;
    std::optional<QString> slug;
    bool dirty = false;

    TranscriptRef ref() const { return TranscriptRef{id, path, agent, cwd, mtimeMs, slug}; }
};

// Builds the published session list from the index, the processes and their status files.
namespace Assembler {

inline constexpr double warmMs = 90000;
inline constexpr double justNowMs = 20000;

struct Output {
    QList<LiveSession> sessions;
    QHash<QString, Derive::WaitHold> holds;
    std::optional<double> wakeAt;
};

// A rough working folder from a Claude-style project folder name.
QString unslug(const QString& slug);
// The paths of the entries worth reading and showing.
QStringList shortlist(const QList<IndexedTranscript>& index, const QList<AgentProcess>& procs, double now);
Output assemble(const QList<IndexedTranscript>& shortlisted, const QList<AgentProcess>& procs,
                const QHash<qint32, CliStatusFile>& cliFiles, double lastProcessAt,
                const QHash<QString, Derive::WaitHold>& holds, double now, const QString& home);

} // namespace Assembler

} // namespace vetra
