#pragma once

#include "SessionsFixtures.h"

#include <functional>

namespace vetra::test {

// Short names for the cells of a fold table.
using K = LineKind;
using S = std::optional<QString>;
inline constexpr auto none = std::nullopt;

// A fold over a list of lines, e.g. Transcript::foldClaude (the name picks the overload).
using LinesFold = void (*)(const QStringList&, TranscriptState&);

// `s` after folding the one UTF-8 line `line` onto it.
inline TranscriptState foldOneLine(LinesFold fold, TranscriptState s, const char* line) {
    fold(QStringList{QString::fromUtf8(line)}, s);
    return s;
}

// Folds one line at a time through a fold over a list of lines.
inline std::function<void(const QString&, TranscriptState&)> lineByLine(LinesFold fold) {
    return [fold](const QString& line, TranscriptState& s) { fold(QStringList{line}, s); };
}

// What a folded state asks of the user, in the words of the wait reasons: "answer" and
// "plan" for a pending question or plan, "approval" for an announced approval request,
// "tool" for another tool call, "reply" once the turn has ended, "" otherwise.
inline QString waitHint(const TranscriptState& s) {
    if (s.lastKind == LineKind::assistantTool) {
        if (s.approvalAsked == true) return QStringLiteral("approval");
        if (s.pendingRaw && s.pendingRaw->questions) return QStringLiteral("answer");
        if (s.pendingRaw && s.pendingRaw->plan) return QStringLiteral("plan");
        return QStringLiteral("tool");
    }
    return s.turnEnded == true ? QStringLiteral("reply") : QString();
}

// One row of a fold table: the state after the line at `line` was folded.
struct FoldRow {
    int line;
    std::optional<LineKind> kind;
    std::optional<bool> turnEnded;
    std::optional<QString> tool;
    std::optional<QString> text;
    std::optional<QString> key;
    qint64 turns;
    qint64 tokens;
    QString hint;
};

// Folds the lines one at a time; after line i runs `afterLine(i, state)` (the test's own checks
// for that line), then checks every row of the table for that line.
inline void checkFoldTable(const QStringList& lines, const std::vector<FoldRow>& table,
                           const std::function<void(const QString&, TranscriptState&)>& foldLine,
                           const std::function<void(int, TranscriptState&)>& afterLine,
                           TranscriptState& state) {
    std::size_t next = 0;
    for (int i = 0; i < lines.size(); ++i) {
        foldLine(lines[i], state);
        afterLine(i, state);
        while (next < table.size() && table[next].line == i) {
            const FoldRow& r = table[next++];
            SCOPED_TRACE("after line " + std::to_string(i));
            EXPECT_EQ(show(state.lastKind), show(r.kind));
            EXPECT_EQ(show(state.turnEnded), show(r.turnEnded));
            EXPECT_EQ(show(state.lastTool), show(r.tool));
            EXPECT_EQ(show(state.lastText), show(r.text));
            EXPECT_EQ(show(state.lastKey), show(r.key));
            EXPECT_EQ(state.turns, r.turns);
            EXPECT_EQ(state.tokens, r.tokens);
            EXPECT_EQ(waitHint(state).toStdString(), r.hint.toStdString());
        }
    }
    EXPECT_EQ(next, table.size()) << "rows left unchecked";
}

} // namespace vetra::test
