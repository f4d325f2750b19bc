#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Sessions/RowJSON.h"

#include <functional>
#include <limits>
#include <optional>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <string_view>

namespace vetra {

// What the latest meaningful line of a transcript was.
enum class LineKind { assistantText, assistantTool, toolResult, user, woken, interrupted };

// "assistant-text", "assistant-tool", "tool-result", "user", "woken", "interrupted".
QString rawValue(LineKind kind);
std::optional<LineKind> parseLineKind(const QString& raw);

// What a tool call waits for. The readers fill at most one of the three.
struct PendingCall {
    std::optional<QList<LiveQuestion>> questions;
    std::optional<QString> plan;
    std::optional<QString> call;

    bool operator==(const PendingCall&) const = default;
};

// The small incremental state of one transcript file: where reading stopped and what the
// session looks like so far. The tail reader moves offset/partial/align; the agent's row
// folder changes the rest, one record at a time. Never stored on disk.
struct TranscriptState {
    qint64 offset = 0;
    qint64 tokens = 0;
    qint64 turns = 0;
    std::optional<QString> model;
    std::optional<QString> cwd;
    double lastAt = 0;
    std::optional<LineKind> lastKind;
    std::optional<QString> lastText;
    std::optional<QString> lastTool;
    std::optional<QString> lastKey;
    std::optional<double> toolAt;
    std::optional<bool> turnEnded;
    std::optional<double> turnEndedAt;
    std::optional<QString> permissionMode;
    std::optional<bool> approvalAsked;
    std::optional<bool> partial;
    std::optional<bool> align;
    std::optional<QList<LiveTailItem>> recent;
    std::optional<QString> saidRaw;
    std::optional<PendingCall> pendingRaw;
    std::optional<QString> lastStop;
    std::optional<QMap<QString, double>> agents;
    std::optional<qint64> rev;
    std::optional<bool> lastError;
    std::optional<QString> sessionId;
    std::optional<bool> subagent;

    // The latest reply tidied for display (at most 2,000 characters).
    std::optional<QString> said() const;
    void setSaid(std::optional<QString> value) { saidRaw = std::move(value); }
    // The pending call with its plan and call tidied for display.
    std::optional<PendingCall> pending() const;
    void setPending(std::optional<PendingCall> value) { pendingRaw = std::move(value); }

    bool operator==(const TranscriptState&) const = default;
};

// Operations shared by every agent's row folder. Pure apart from the state passed in.
namespace Transcript {

inline constexpr int recentMax = 40;
inline constexpr double agentPatienceMs = 7200000;

// Appends a step to the timeline, keeping the newest 40.
void remember(TranscriptState& state, LiveTailItem item);
// The questions of a tool input (AskUserQuestion style), at most 4 with at most 6 options.
QList<LiveQuestion> questionsOf(RowValue input);
// The short argument shown after a tool's name (at most 44 characters), or the name itself.
QString toolArgument(const QString& name, RowValue input, std::optional<std::string_view> raw = std::nullopt);
// The object's keys in the order they are written in the raw record (sorted without it).
QList<QString> keyOrder(RowValue object, std::optional<std::string_view> raw);
// What a call waits for, as written.
PendingCall pendingSource(const QString& name, RowValue input);
// The same, tidied as the pending view reads it.
PendingCall pendingOf(const QString& name, RowValue input);
// A message's own text, or its last non-blank text block.
std::optional<QString> textOf(RowValue content);
// Every text block, joined with line feeds.
QString allText(RowValue content);
// The last block of the given type.
RowValue hasBlock(RowValue content, std::string_view type);
// A time stamp in text form: texts as written, integral numbers as digits.
QString stampString(RowValue value);
// The row's "uuid", else prefix + "@" + its time stamp.
QString lineKey(RowValue row, const QString& prefix);
// "Opus", "Sonnet", "Haiku", or the id unchanged.
QString shortModel(const QString& model);
// An array of words joined by spaces, or a text; empty otherwise.
QString commandString(RowValue value);
// Background sub-agents started less than two hours before now (or without a start time).
qint64 runningAgents(const TranscriptState& state, double now);
void agentStarted(TranscriptState& state, RowValue taskId, std::optional<double> at);
void agentsStopped(TranscriptState& state, const QString& text);
// Task ids that a task notification reports as no longer running.
QStringList stoppedTasks(const QString& text);

// Text helpers shared by the readers.
bool isBlank(const QString& text);
// The time of a stamp value (stampString read as ISO-8601), or nothing.
std::optional<double> stampTime(RowValue value);
// Parses each line of at least two UTF-8 bytes and hands every JSON object to `fold` with
// the line's bytes, in order; other lines are skipped.
void foldLines(const QStringList& lines, const std::function<void(RowValue, std::string_view)>& fold);
// Squash to one line; longer than n characters becomes n - 1 characters and "…".
QString clip(const QString& text, int n);

} // namespace Transcript

} // namespace vetra
