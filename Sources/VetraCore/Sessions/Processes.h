#pragma once

#include "VetraCore/Sessions/AgentProcess.h"
#include "VetraCore/Support/ProcTable.h"

#include <optional>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace vetra {

// Recognising coding-agent tools in a process listing and pairing them with transcripts.
// Pure functions over constant tables; safe on any thread.
namespace Processes {

// The agent processes of one listing of every process, in listing order. A start time that
// could not be read is taken as `now`.
QList<AgentProcess> agents(const QList<ProcLine>& listing, double now);
// The agent tool a command line (or a single word) runs.
std::optional<AgentKind> kind(const QString& commandLine);
// Whether the command line is a one-shot tool command of that agent (login, mcp, ...).
bool isTool(AgentKind agent, const QString& commandLine);
std::optional<CliStatusFile> parseCliStatus(const QByteArray& text);
// The file only when it was written by this very process.
std::optional<CliStatusFile> trust(const std::optional<CliStatusFile>& file, const AgentProcess& proc);
// Claude Code's project folder name for a working folder.
QString projectSlug(const QString& cwd);
std::optional<QString> firstUUID(const QString& text);
// All capture groups of the first match (index 0 the whole match), or nothing.
std::optional<QList<std::optional<QString>>> groups(const QRegularExpression& re, const QString& text);

bool sameProject(const TranscriptRef& ref, const QString& cwd);
// One pairing per process (newest first), then one per warm transcript without a process.
QList<Pairing> pair(const QList<AgentProcess>& procs, const QList<TranscriptRef>& transcripts, double now,
                    double warmMs);

} // namespace Processes

} // namespace vetra
