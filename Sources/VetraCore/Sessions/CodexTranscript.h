#pragma once

#include "VetraCore/Sessions/TranscriptState.h"

#include <optional>
#include <QStringList>

namespace vetra::Transcript {

// A Codex response item that calls a tool: the tool to show, its short argument, and the
// whole command or patch an approval would show.
struct CodexCall {
    QString tool;
    QString text;
    QString whole;

    bool operator==(const CodexCall&) const = default;
};

std::optional<CodexCall> codexCall(RowValue payload);

// Folds one envelope of a Codex rollout file.
void foldCodexRow(RowValue row, TranscriptState& state);
void foldCodex(const QStringList& lines, TranscriptState& state);
TranscriptState foldCodex(const QStringList& lines);

} // namespace vetra::Transcript
