#pragma once

#include "VetraCore/Sessions/TranscriptState.h"

#include <functional>
#include <optional>
#include <QString>

namespace vetra {

// Aider keeps a Markdown chat history in the project; these rules find it for a running
// Aider process and name its session.
namespace AiderSessions {

inline const QString fileName = QStringLiteral(".aider.chat.history.md");

// Whether something exists at a path (the file system by default).
using Exists = std::function<bool(const QString& path)>;
bool fileExists(const QString& path);

// The history file of an Aider process: --chat-history-file when given, else the file at
// the nearest git root above the working folder, else the file in the working folder.
QString historyFile(const QString& argv, const QString& cwd, const Exists& exists = fileExists);
// A command-line path made absolute ("~" is the home folder, relative paths are under cwd).
QString absolute(const QString& path, const QString& cwd);
// The start time of a "# aider chat started at yyyy-MM-dd HH:mm:ss" line (local time).
std::optional<double> started(const QString& line);
// "aider:" + the history file's path.
QString id(const QString& path);

} // namespace AiderSessions

namespace Transcript {
// Folds one line of an Aider chat history (without its line feed).
void foldAiderLine(const QString& line, TranscriptState& state);
// Folds a whole history text, line by line, from a fresh state.
TranscriptState foldAider(const QString& text);
} // namespace Transcript

} // namespace vetra
