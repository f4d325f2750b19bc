#pragma once

#include "VetraCore/Sessions/TranscriptState.h"

#include <optional>
#include <QByteArray>
#include <QSet>
#include <QStringList>

namespace vetra {

// Gemini CLI chats: <tmp>/<sha256 of the working folder>/chats/session-*.json (a whole
// document) or session-*.jsonl (one record per line), with the project's folder written in
// <tmp>/<hash>/.project_root.
namespace GeminiSessions {

// The project folder's name when the path is a chat file under `root` (the tmp folder).
std::optional<QString> locate(const QString& path, const QString& root);
// Lowercase hex SHA-256 of the working folder's UTF-8 text, exactly as given.
QString hash(const QString& cwd);
// The working folder written in a .project_root file: trimmed, and absolute or nothing.
std::optional<QString> projectRoot(const std::optional<QString>& content);
// Folds a whole-document chat from scratch.
TranscriptState foldWhole(const QByteArray& bytes);

} // namespace GeminiSessions

namespace Transcript {
// Tool-call statuses that mean the call has ended.
const QSet<QString>& geminiDone();
// The text of a record's content: a string, or the joined "text" of its parts.
std::optional<QString> geminiText(RowValue content);
void foldGeminiRow(RowValue row, TranscriptState& state);
void foldGemini(const QStringList& lines, TranscriptState& state);
TranscriptState foldGemini(const QStringList& lines);
} // namespace Transcript

} // namespace vetra
