#include "VetraCore/Sessions/GrokSessions.h"

#include "VetraCore/Sessions/PathText.h"

#include <cmath>
#include <limits>

namespace vetra {

namespace GrokSessions {

const QSet<QString>& tools() {
    static const QSet<QString> names = {"clone",      "completions", "cursor-worker", "doctor",  "du",
                                        "disk-usage", "export",      "help",          "inspect", "leader",
                                        "login",      "logout",      "mcp",           "memory",  "models",
                                        "plugin",     "sessions",    "setup",         "update",  "upgrade"};
    return names;
}

std::optional<std::pair<QString, QString>> locate(const QString& path, const QString& root) {
    if (!path.startsWith(root + QLatin1Char('/'))) return std::nullopt;
    const QStringList pieces = path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() != 3 || pieces[2] != QLatin1String("events.jsonl")) return std::nullopt;
    return std::pair{pieces[1], cwdFromFolder(pieces[0])};
}

QString cwdFromFolder(const QString& folder) { return PathText::percentDecoded(folder).value_or(folder); }

QList<Active> parseActive(const QByteArray& text) {
    QList<Active> out;
    RowDoc doc;
    if (!doc.parse(text) || !doc.root().isArray()) return out;
    for (RowValue row : doc.root()) {
        if (!row.isObject()) continue;
        auto id = row["session_id"].nonEmptyStr();
        auto pid = row["pid"].num();
        if (!id || !pid) continue;
        const double whole = std::trunc(*pid);
        // A pid that does not fit 32 bits belongs to no process we could pair with.
        if (whole < double(std::numeric_limits<qint32>::min()) ||
            whole > double(std::numeric_limits<qint32>::max()))
            continue;
        out.append(Active{*id, qint32(whole), row["cwd"].nonEmptyStr()});
    }
    return out;
}

bool isBinary(const QString& name) {
    if (name == QLatin1String("grok")) return true;
    if (!name.startsWith(QLatin1String("grok-"))) return false;
    // Packaged builds carry their platform in the name; this machine runs the Linux ones,
    // and names of the macOS builds still mean the same program.
    return name.contains(QLatin1String("-linux-")) || name.contains(QLatin1String("-macos-"));
}

bool isTool(const QString& commandLine) {
    const QStringList words = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() >= 2 && tools().contains(words[1]);
}

} // namespace GrokSessions

namespace Transcript {

void foldGrokRow(RowValue row, TranscriptState& state) {
    if (row.size() == 0) return;
    const auto type = row["type"].str();
    if (!type) return;
    const QString stamp = stampString(row["ts"]);
    const std::optional<double> time = stamp.isEmpty() ? std::nullopt : stampTime(row["ts"]);
    const std::optional<QString> tool = row["tool_name"].nonEmptyStr();

    if (*type == QLatin1String("turn_started")) {
        state.lastKind = LineKind::user;
        state.turnEnded = false;
        state.lastError.reset();
        state.approvalAsked = false;
        state.lastText.reset();
        state.saidRaw.reset();
        state.turns += 1;
        if (auto model = row["model_id"].nonEmptyStr()) state.model = model;
    } else if (*type == QLatin1String("tool_started")) {
        const QString name = tool.value_or(QStringLiteral("a tool"));
        state.lastKind = LineKind::assistantTool;
        state.turnEnded = false;
        state.lastTool = name;
        state.approvalAsked = false;
        state.lastText.reset();
        state.toolAt = time.value_or(state.lastAt);
        state.pendingRaw.reset();
        remember(state, LiveTailItem{LiveTailItem::Kind::tool, name, QString(), time});
    } else if (*type == QLatin1String("permission_requested")) {
        state.lastKind = LineKind::assistantTool;
        if (tool) state.lastTool = tool;
        state.approvalAsked = true;
        state.toolAt = time.value_or(state.lastAt);
    } else if (*type == QLatin1String("permission_resolved")) {
        state.approvalAsked = false;
        const RowValue decision = row["decision"];
        if (decision.isString() && !decision.is("allow")) state.lastKind = LineKind::toolResult;
    } else if (*type == QLatin1String("tool_completed")) {
        state.approvalAsked = false;
        state.lastKind = LineKind::toolResult;
        if (tool) state.lastTool = tool;
    } else if (*type == QLatin1String("turn_ended")) {
        state.approvalAsked = false;
        const RowValue outcome = row["outcome"];
        if (outcome.is("cancelled")) {
            state.lastKind = LineKind::interrupted;
            state.turnEnded = false;
        } else {
            state.lastKind = LineKind::assistantText;
            state.turnEnded = true;
            state.turnEndedAt = time.value_or(state.lastAt);
            state.lastStop.reset();
            if (outcome.is("completed")) {
                state.lastError.reset();
            } else {
                state.lastError = true;
            }
        }
    } else {
        if (*type == QLatin1String("phase_changed") || *type == QLatin1String("first_token") ||
            *type == QLatin1String("loop_started")) {
            if (state.turnEnded != true && time) state.lastAt = *time;
        }
        return;
    }
    if (time) state.lastAt = *time;
    state.lastKey = QStringLiteral("grok:") + *type + QLatin1Char('@') + stamp;
    state.rev = state.rev.value_or(0) + 1;
}

void foldGrok(const QStringList& lines, TranscriptState& state) {
    foldLines(lines, [&](RowValue row, std::string_view) { foldGrokRow(row, state); });
}

TranscriptState foldGrok(const QStringList& lines) {
    TranscriptState state;
    foldGrok(lines, state);
    return state;
}

} // namespace Transcript

} // namespace vetra
