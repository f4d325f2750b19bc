#include "VetraCore/Sessions/CodexTranscript.h"

#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Support/Text.h"

#include <cmath>

namespace vetra::Transcript {

namespace {

std::optional<QString> callOrNothing(const QString& text) {
    if (isBlank(text)) return std::nullopt;
    return text;
}

// The base names of the files a patch adds, updates or deletes, in order of first mention:
// the approval cards' rule for Codex patches, so both show the same names.
QString patchFiles(const QString& patch) {
    const QByteArray bytes = patch.toUtf8();
    QStringList names;
    for (const std::string& name : CodexPatch::files(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        names.append(QString::fromStdString(name));
    return names.join(QStringLiteral(", "));
}

void foldEvent(RowValue row, RowValue payload, TranscriptState& state, std::optional<double> stamp) {
    const QString event = payload["type"].string();
    if (stamp) state.lastAt = *stamp;
    if (event == QLatin1String("task_complete")) {
        if (state.lastKind != LineKind::assistantText)
            state.lastKey = lineKey(row, QStringLiteral("task_complete"));
        state.lastKind = LineKind::assistantText;
        const RowValue last = payload["last_agent_message"];
        const QString message = last.isString() ? last.string()
                                : last.exists() ? last.plainText()
                                                : QStringLiteral("done");
        state.lastText = clip(message, 72);
        if (last.isString() && !isBlank(message)) state.saidRaw = message;
        state.turnEnded = true;
        state.turnEndedAt = stamp.value_or(state.lastAt);
    } else if (event == QLatin1String("exec_approval_request") ||
               event == QLatin1String("apply_patch_approval_request")) {
        state.turnEnded = false;
        state.lastKind = LineKind::assistantTool;
        state.lastTool = event == QLatin1String("apply_patch_approval_request") ? QStringLiteral("Edit")
                                                                                : QStringLiteral("Shell");
        state.approvalAsked = true;
        const RowValue command = payload["command"];
        if (command.isArray() || command.isString()) {
            state.pendingRaw = PendingCall{std::nullopt, std::nullopt, callOrNothing(commandString(command))};
        } else {
            state.pendingRaw = PendingCall{};
        }
        if (auto id = payload["call_id"].nonEmptyStr()) {
            state.lastKey = QStringLiteral("approval:") + *id;
        } else {
            state.lastKey = lineKey(row, event);
        }
        state.toolAt = stamp.value_or(state.lastAt);
    } else if (event == QLatin1String("exec_command_begin")) {
        state.turnEnded = false;
        state.approvalAsked = false;
        state.lastKind = LineKind::assistantTool;
        state.lastTool = QStringLiteral("Shell");
        state.lastKey = payload["call_id"].nonEmptyStr().value_or(lineKey(row, event));
        state.toolAt = stamp.value_or(state.lastAt);
        const QString command = commandString(payload["command"]);
        const QString text = clip(command, 44);
        state.lastText = text;
        state.pendingRaw = PendingCall{std::nullopt, std::nullopt, callOrNothing(command)};
        remember(state, LiveTailItem{LiveTailItem::Kind::tool, QStringLiteral("Shell"), text, stamp});
    } else if (event == QLatin1String("exec_command_end") || event == QLatin1String("item_completed")) {
        state.approvalAsked = false;
        state.lastKind = LineKind::toolResult;
        state.lastKey = lineKey(row, event);
    } else if (event == QLatin1String("agent_message")) {
        state.turnEnded = false;
        state.lastKind = LineKind::assistantText;
        state.lastKey = lineKey(row, event);
        const RowValue m = payload["message"];
        const QString message = m.isString() ? m.string() : m.exists() ? m.plainText() : QString();
        state.lastText = clip(message, 72);
        if (!isBlank(message)) state.saidRaw = message;
        const QString item = clip(message, 280);
        if (!item.isEmpty())
            remember(state, LiveTailItem{LiveTailItem::Kind::text, std::nullopt, item, stamp});
    } else if (event == QLatin1String("token_count")) {
        const double total =
            std::trunc(payload["info"]["total_token_usage"]["total_tokens"].num().value_or(0));
        // A total beyond 64 bits is no real count.
        if (std::fabs(total) < 9.2e18 && double(state.tokens) < total) state.tokens = qint64(total);
    }
}

void foldResponseItem(RowValue row, RowValue payload, TranscriptState& state, std::optional<double> stamp) {
    if (auto call = codexCall(payload)) {
        if (stamp) state.lastAt = *stamp;
        state.turnEnded = false;
        state.approvalAsked = false;
        state.lastKind = LineKind::assistantTool;
        state.lastTool = call->tool;
        state.lastKey = payload["call_id"].nonEmptyStr().value_or(lineKey(row, call->tool));
        state.toolAt = stamp.value_or(state.lastAt);
        std::optional<QString> argument;
        if (!call->text.isEmpty()) argument = clip(call->text, 44);
        state.lastText = argument;
        state.pendingRaw =
            PendingCall{std::nullopt, std::nullopt,
                        call->whole.isEmpty() ? std::nullopt : std::optional<QString>(call->whole)};
        remember(state,
                 LiveTailItem{LiveTailItem::Kind::tool, call->tool, argument.value_or(QString()), stamp});
        return;
    }
    const RowValue type = payload["type"];
    if (type.is("function_call_output") || type.is("custom_tool_call_output")) {
        if (stamp) state.lastAt = *stamp;
        state.lastKind = LineKind::toolResult;
        state.lastKey =
            payload["call_id"].nonEmptyStr().value_or(lineKey(row, type.string())) + QStringLiteral(":out");
        return;
    }
    if (type.is("message")) {
        if (stamp) state.lastAt = *stamp;
        if (!payload["role"].is("user")) return;
        state.turnEnded = false;
        state.lastKind = LineKind::user;
        state.lastKey = lineKey(row, QStringLiteral("prompt"));
        state.turns += 1;
        const RowValue content = payload["content"];
        const QString prompt = content.size() > 0 ? content.at(0)["text"].string() : QString();
        if (prompt.isEmpty()) return;
        qsizetype i = 0;
        while (i < prompt.size() && prompt[i].isSpace())
            ++i;
        if (i < prompt.size() && prompt[i] == QLatin1Char('<')) return;
        state.lastText = clip(prompt, 72);
        state.saidRaw.reset();
        remember(state, LiveTailItem{LiveTailItem::Kind::prompt, std::nullopt, clip(prompt, 280), stamp});
    }
}

} // namespace

std::optional<CodexCall> codexCall(RowValue payload) {
    if (!payload["type"].is("function_call") && !payload["type"].is("custom_tool_call")) return std::nullopt;
    const std::optional<QString> name = payload["name"].nonEmptyStr();
    if (!name) return std::nullopt;
    RowDoc argsDoc;
    RowValue args;
    const RowValue argumentsText = payload["arguments"];
    if (argumentsText.isString()) {
        const QByteArray bytes = argumentsText.string().toUtf8();
        if (bytes.size() > 1 && argsDoc.parse(bytes) && argsDoc.root().isObject()) args = argsDoc.root();
    }
    if (*name == QLatin1String("exec_command") || *name == QLatin1String("shell") ||
        *name == QLatin1String("local_shell") || *name == QLatin1String("container.exec")) {
        const QString command = commandString(args.has("cmd") ? args["cmd"] : args["command"]);
        return CodexCall{QStringLiteral("Shell"), command, command};
    }
    if (*name == QLatin1String("write_stdin")) {
        return CodexCall{QStringLiteral("Shell"), QStringLiteral("input to a running command"), QString()};
    }
    if (*name == QLatin1String("apply_patch")) {
        QString patch;
        if (payload["input"].isString()) {
            patch = payload["input"].string();
        } else if (args["input"].isString()) {
            patch = args["input"].string();
        }
        return CodexCall{QStringLiteral("Edit"), patchFiles(patch), patch};
    }
    return CodexCall{*name, toolArgument(*name, args, std::nullopt), QString()};
}

void foldCodexRow(RowValue row, TranscriptState& state) {
    const RowValue payload = row["payload"];
    const std::optional<double> stamp = stampTime(row["timestamp"]);
    const RowValue type = row["type"];
    if (!type.isString()) return;
    if (type.is("session_meta")) {
        if (auto cwd = payload["cwd"].str()) state.cwd = cwd;
        if (payload["source"].isObject() && payload["source"].has("subagent")) {
            state.subagent = true;
            return;
        }
        if (payload["thread_source"].is("subagent")) state.subagent = true;
    } else if (type.is("turn_context")) {
        if (!state.cwd) {
            if (auto cwd = payload["cwd"].str()) state.cwd = cwd;
        }
        if (auto model = payload["model"].str()) state.model = shortModel(*model);
    } else if (type.is("event_msg")) {
        foldEvent(row, payload, state, stamp);
    } else if (type.is("response_item")) {
        foldResponseItem(row, payload, state, stamp);
    }
}

void foldCodex(const QStringList& lines, TranscriptState& state) {
    foldLines(lines, [&](RowValue row, std::string_view) { foldCodexRow(row, state); });
}

TranscriptState foldCodex(const QStringList& lines) {
    TranscriptState state;
    foldCodex(lines, state);
    return state;
}

} // namespace vetra::Transcript
