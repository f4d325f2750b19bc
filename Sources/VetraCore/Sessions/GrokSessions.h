#pragma once

#include "VetraCore/Sessions/TranscriptState.h"

#include <optional>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>

namespace vetra {

// The Grok CLI's files: one event log per session under sessions/<folder>/<id>/events.jsonl
// (the folder is the working folder, percent-encoded) and active_sessions.json listing the
// sessions open right now.
namespace GrokSessions {

// One row of active_sessions.json.
struct Active {
    QString sessionId;
    qint32 pid = 0;
    std::optional<QString> cwd;

    bool operator==(const Active&) const = default;
};

// Subcommands that are not agent sessions.
const QSet<QString>& tools();

// The session id and working folder of an event log under `root` (the sessions folder).
std::optional<std::pair<QString, QString>> locate(const QString& path, const QString& root);
// A session folder's name with its percent-encoding removed (unchanged when undecodable).
QString cwdFromFolder(const QString& folder);
QList<Active> parseActive(const QByteArray& text);
inline QList<Active> parseActive(const QString& text) { return parseActive(text.toUtf8()); }
// The Grok agent's executable: "grok" or a packaged build such as grok-0.2.1-macos-arm64
// or grok-0.2.1-linux-x64.
bool isBinary(const QString& name);
// A Grok command line that runs a non-session subcommand ("grok login").
bool isTool(const QString& commandLine);

} // namespace GrokSessions

namespace Transcript {
void foldGrokRow(RowValue row, TranscriptState& state);
void foldGrok(const QStringList& lines, TranscriptState& state);
TranscriptState foldGrok(const QStringList& lines);
} // namespace Transcript

} // namespace vetra
