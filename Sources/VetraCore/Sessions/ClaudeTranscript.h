#pragma once

#include "VetraCore/Sessions/TranscriptState.h"

#include <optional>
#include <QStringList>
#include <string_view>

namespace vetra::Transcript {

// Claude Code's truthiness for "isMeta": non-zero numbers, true, non-empty text, any
// array or object.
bool isTruthy(RowValue value);

// Folds one Claude Code transcript row. `raw` is the line as written, used only to keep
// the order of a tool input's keys.
void foldClaudeRow(RowValue row, TranscriptState& state, std::optional<std::string_view> raw = std::nullopt);
void foldClaude(const QStringList& lines, TranscriptState& state);
TranscriptState foldClaude(const QStringList& lines);

} // namespace vetra::Transcript
