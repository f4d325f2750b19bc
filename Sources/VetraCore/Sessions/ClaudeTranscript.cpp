#include "VetraCore/Sessions/ClaudeTranscript.h"

#include "VetraCore/Support/Text.h"

#include <cmath>
#include <limits>

namespace vetra::Transcript {

namespace {

bool startsAfterSpace(const QString& text, QLatin1String prefix) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return QStringView(text).mid(i).startsWith(prefix);
}

void addTokens(TranscriptState& state, RowValue usage) {
    const double sum =
        std::trunc(usage["input_tokens"].num().value_or(0) + usage["output_tokens"].num().value_or(0));
    const double total = double(state.tokens) + sum;
    // Counts beyond 64 bits are not real usage: leave the running sum alone. The row's own
    // sum is checked too, since a huge count can land in range against a negative sum.
    if (!std::isfinite(sum) || std::fabs(sum) >= 9.2e18 || std::fabs(total) >= 9.2e18) return;
    state.tokens += qint64(sum);
}

void foldAssistant(RowValue row, TranscriptState& state, std::optional<double> stamp,
                   std::optional<std::string_view> raw) {
    const RowValue message = row["message"];
    if (!message.isObject()) {
        if (stamp) state.lastAt = *stamp;
        return;
    }
    if (auto model = message["model"].str()) state.model = shortModel(*model);
    if (const RowValue usage = message["usage"]; usage.isObject()) addTokens(state, usage);
    if (stamp) state.lastAt = *stamp;
    const std::optional<QString> stop = message["stop_reason"].str();
    const RowValue content = message["content"];

    if (const RowValue block = hasBlock(content, "tool_use"); block.exists()) {
        state.turnEnded = false;
        state.lastStop = stop;
        state.lastError.reset();
        state.lastKind = LineKind::assistantTool;
        const RowValue nameValue = block["name"];
        const QString name = nameValue.isString() ? nameValue.string()
                             : nameValue.exists() ? nameValue.plainText()
                                                  : QStringLiteral("a tool");
        state.lastTool = name;
        state.lastKey = block["id"].nonEmptyStr().value_or(lineKey(row, QStringLiteral("tool")));
        state.toolAt = stamp.value_or(state.lastAt);
        const RowValue input = block["input"];
        const QString argument = toolArgument(name, input, raw);
        state.lastText = argument;
        state.pendingRaw = pendingSource(name, input);
        if (auto text = textOf(content)) {
            state.saidRaw = text;
            remember(state, LiveTailItem{LiveTailItem::Kind::text, std::nullopt, clip(*text, 280), stamp});
        }
        remember(state, LiveTailItem{LiveTailItem::Kind::tool, name, argument, stamp});
        return;
    }
    if (auto text = textOf(content)) {
        state.turnEnded = false;
        state.lastStop = stop;
        if (row["isApiErrorMessage"].isTrue()) {
            state.lastError = true;
        } else {
            state.lastError.reset();
        }
        state.lastKind = LineKind::assistantText;
        state.lastKey = lineKey(row, QStringLiteral("text"));
        state.lastText = clip(*text, 72);
        state.saidRaw = text;
        remember(state, LiveTailItem{LiveTailItem::Kind::text, std::nullopt, clip(*text, 280), stamp});
    }
}

void foldUser(RowValue row, TranscriptState& state, std::optional<double> stamp) {
    const RowValue message = row["message"].isObject() ? row["message"] : RowValue();
    const RowValue origin = row["origin"];
    bool woken = false;
    if (origin.isObject()) {
        const QString kind = origin["kind"].plainText();
        woken = kind == QLatin1String("peer") || kind == QLatin1String("task-notification");
    }
    if (!woken) woken = row["isCompactSummary"].isTrue();
    if (isTruthy(row["isMeta"]) && !woken) return;
    if (stamp) state.lastAt = *stamp;
    const RowValue content = message["content"];

    if (woken) {
        agentsStopped(state, allText(content));
        state.turnEnded = false;
        state.lastKind = LineKind::woken;
        state.lastKey = lineKey(row, QStringLiteral("woken"));
        return;
    }
    if (hasBlock(content, "tool_result").exists()) {
        const RowValue result = row["toolUseResult"];
        if (result["status"].is("async_launched")) agentStarted(state, result["agentId"], stamp);
        agentStarted(state, result["resumedAgentId"], stamp);
        state.turnEnded = false;
        state.lastKind = LineKind::toolResult;
        state.lastKey = lineKey(row, QStringLiteral("result"));
        return;
    }
    const std::optional<QString> text = textOf(content);
    if (!text) return;
    if (text->trimmed().startsWith(QLatin1String("[Request interrupted"))) {
        state.turnEnded = false;
        state.lastKind = LineKind::interrupted;
        state.lastKey = lineKey(row, QStringLiteral("interrupt"));
        return;
    }
    if (startsAfterSpace(*text, QLatin1String("<"))) return;
    state.turnEnded = false;
    state.lastKey = lineKey(row, QStringLiteral("prompt"));
    state.lastKind = LineKind::user;
    state.lastText = clip(*text, 72);
    state.saidRaw.reset();
    state.turns += 1;
    remember(state, LiveTailItem{LiveTailItem::Kind::prompt, std::nullopt, clip(*text, 280), stamp});
}

} // namespace

bool isTruthy(RowValue value) {
    switch (value.kind()) {
    case RowValue::Kind::Nothing:
    case RowValue::Kind::Null:
    case RowValue::Kind::False:
        return false;
    case RowValue::Kind::True:
        return true;
    case RowValue::Kind::Number: {
        auto n = value.num();
        return !n || *n != 0; // too large for a double is still not zero
    }
    case RowValue::Kind::String:
        return !value.raw().empty();
    case RowValue::Kind::Array:
    case RowValue::Kind::Object:
        return true;
    }
    return false;
}

void foldClaudeRow(RowValue row, TranscriptState& state, std::optional<std::string_view> raw) {
    if (!state.cwd) {
        if (auto cwd = row["cwd"].nonEmptyStr()) state.cwd = cwd;
    }
    const RowValue type = row["type"];
    if (!type.isString()) return;
    if (type.is("permission-mode")) {
        if (auto mode = row["permissionMode"].str()) state.permissionMode = mode;
        return;
    }
    const bool user = type.is("user");
    const bool assistant = !user && type.is("assistant");
    const bool system = !user && !assistant && type.is("system");
    const bool attachment = !user && !assistant && !system && type.is("attachment");
    const bool queue = !user && !assistant && !system && !attachment && type.is("queue-operation");
    if (!(user || assistant || system || attachment || queue)) return;
    state.rev = state.rev.value_or(0) + 1;
    const std::optional<double> stamp = stampTime(row["timestamp"]);

    if (queue) {
        if (row["operation"].is("enqueue")) {
            if (auto content = row["content"].str()) agentsStopped(state, *content);
        }
    } else if (attachment) {
        const RowValue a = row["attachment"];
        if (a["type"].is("queued_command")) {
            if (auto prompt = a["prompt"].str()) agentsStopped(state, *prompt);
        }
        if (a["type"].is("task_status") && a["taskType"].is("local_agent")) {
            if (a["status"].is("running")) {
                agentStarted(state, a["taskId"], stamp);
            } else if (state.agents) {
                if (auto id = a["taskId"].str()) state.agents->remove(*id);
            }
        }
    } else if (system) {
        if (row["subtype"].is("turn_duration")) {
            state.turnEnded = true;
            state.turnEndedAt = stamp.value_or(state.lastAt);
        }
    } else if (assistant) {
        foldAssistant(row, state, stamp, raw);
    } else {
        foldUser(row, state, stamp);
    }
}

void foldClaude(const QStringList& lines, TranscriptState& state) {
    foldLines(lines, [&](RowValue row, std::string_view raw) { foldClaudeRow(row, state, raw); });
}

TranscriptState foldClaude(const QStringList& lines) {
    TranscriptState state;
    foldClaude(lines, state);
    return state;
}

} // namespace vetra::Transcript
