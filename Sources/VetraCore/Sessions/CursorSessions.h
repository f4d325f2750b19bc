#pragma once

#include "VetraCore/Sessions/TranscriptState.h"

#include <functional>
#include <optional>
#include <QStringList>
#include <utility>

namespace vetra {

// The Cursor agent's files: transcripts under projects/<slug>/agent-transcripts/ and chat
// stores under chats/<md5 of the working folder>/<chat id>/store.db*, whose writes alone
// tell that the agent is busy.
namespace CursorSessions {

// Lists the entry names of a folder; nothing when it cannot be read.
using Lister = std::function<std::optional<QStringList>(const QString& folder)>;

// The session id and project slug of a transcript path under `root` (the projects folder).
std::optional<std::pair<QString, QString>> locate(const QString& path, const QString& root);
// "-" + slug: how a Cursor project key compares with other agents' project keys.
QString pairingSlug(const QString& slug);
// Rebuilds the working folder of a slug by walking the real folders from "/".
std::optional<QString> cwdFromSlug(const QString& slug, const Lister& list);
// The chat folder name of a working folder: MD5 of its UTF-8 text in lowercase hex.
QString chatHash(const QString& cwd);
// The digest folder of a chat-store path under `root` (the chats folder).
std::optional<QString> chatFolder(const QString& path, const QString& root);
// The state that stands for a chat-store write at that time (a fresh state without one).
TranscriptState busyState(std::optional<double> writtenAt);

} // namespace CursorSessions

namespace Transcript {
void foldCursorRow(RowValue row, TranscriptState& state);
void foldCursor(const QStringList& lines, TranscriptState& state);
TranscriptState foldCursor(const QStringList& lines);
} // namespace Transcript

} // namespace vetra
