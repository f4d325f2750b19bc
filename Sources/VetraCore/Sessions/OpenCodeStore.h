#pragma once

#include "VetraCore/Sessions/Assembler.h"

#include <QList>
#include <QSet>
#include <QString>

namespace vetra {

// Reads OpenCode's SQLite database strictly read-only and turns its most recent sessions
// into index entries with a folded transcript state.
namespace OpenCodeStore {

// SQLite, opened by the first read of a database that exists, never linked.
inline constexpr const char* installedLibrary = "libsqlite3.so.0";

QList<IndexedTranscript> sessions(const QString& db, const QSet<QString>& dirs, double now, double warmMs);
// The read-only URI that opens exactly the file at `path`, whatever characters its folders hold.
QByteArray readOnlyUri(const QString& path);

} // namespace OpenCodeStore

} // namespace vetra
