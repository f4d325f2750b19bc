#include "VetraCore/Sessions/GeminiSessions.h"

#include <cmath>
#include <QCryptographicHash>

namespace vetra {

namespace GeminiSessions {

std::optional<QString> locate(const QString& path, const QString& root) {
    if (!path.startsWith(root + QLatin1Char('/'))) return std::nullopt;
    const QStringList pieces = path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() != 3 || pieces[1] != QLatin1String("chats")) return std::nullopt;
    const QString& name = pieces[2];
    if (!name.startsWith(QLatin1String("session-"))) return std::nullopt;
    if (!name.endsWith(QLatin1String(".jsonl")) && !name.endsWith(QLatin1String(".json")))
        return std::nullopt;
    return pieces[0];
}

QString hash(const QString& cwd) {
    return QString::fromLatin1(QCryptographicHash::hash(cwd.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> projectRoot(const std::optional<QString>& content) {
    if (!content) return std::nullopt;
    const QString path = content->trimmed();
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    return path;
}

TranscriptState foldWhole(const QByteArray& bytes) {
    TranscriptState state;
    RowDoc doc;
    if (!doc.parse(bytes) || !doc.root().isObject()) return state;
    if (auto id = doc.root()["sessionId"].nonEmptyStr()) state.sessionId = id;
    for (RowValue message : doc.root()["messages"]) {
        if (message.isObject()) Transcript::foldGeminiRow(message, state);
    }
    return state;
}

} // namespace GeminiSessions

namespace Transcript {

namespace {

QString callName(RowValue call) {
    if (auto d = call["displayName"].nonEmptyStr()) return *d;
    if (auto n = call["name"].nonEmptyStr()) return *n;
    return QStringLiteral("a tool");
}

std::optional<QString> targetName(RowValue call) {
    if (auto d = call["displayName"].nonEmptyStr()) return d;
    return call["name"].nonEmptyStr();
}

const LiveTailItem* lastItem(const TranscriptState& state) {
    return state.recent && !state.recent->isEmpty() ? &state.recent->last() : nullptr;
}

} // namespace

const QSet<QString>& geminiDone() {
    static const QSet<QString> done = {"success", "error", "cancelled"};
    return done;
}

std::optional<QString> geminiText(RowValue content) {
    QString text;
    if (content.isString()) {
        text = content.string();
    } else if (content.isArray()) {
        for (RowValue part : content) {
            if (part.isObject() && part["text"].isString()) text += part["text"].string();
        }
    } else {
        return std::nullopt;
    }
    if (isBlank(text)) return std::nullopt;
    return text;
}

void foldGeminiRow(RowValue row, TranscriptState& state) {
    if (row.has("$set") || row.has("$rewindTo")) return;
    const RowValue patch = row["$patch"];
    const RowValue type = row["type"];
    std::optional<double> t;
    QString key;
    bool toolTime = false;

    if (patch.isObject()) {
        if ((patch.has("toolCalls") || patch.has("updates")) && state.lastKind == LineKind::assistantTool) {
            state.lastKind = LineKind::toolResult;
            state.rev = state.rev.value_or(0) + 1;
        }
        return;
    }
    if (!type.isString()) {
        if (auto id = row["sessionId"].nonEmptyStr()) state.sessionId = id;
        return;
    }
    t = stampTime(row["timestamp"]);
    key = QStringLiteral("gemini:") + row["id"].nonEmptyStr().value_or(stampString(row["timestamp"]));

    if (type.is("user")) {
        bool result = false;
        for (RowValue part : row["content"]) {
            if (row["content"].isArray() && part.isObject() && part.has("functionResponse")) result = true;
        }
        if (result) {
            state.lastKind = LineKind::toolResult;
        } else {
            const bool again = state.lastKey == key;
            if (!again) state.turns += 1;
            state.lastKind = LineKind::user;
            state.turnEnded = false;
            state.lastError.reset();
            state.saidRaw.reset();
            if (auto p = geminiText(row["content"])) {
                state.lastText = clip(*p, 72);
                if (!again)
                    remember(state, LiveTailItem{LiveTailItem::Kind::prompt, std::nullopt, clip(*p, 280), t});
            } else {
                state.lastText.reset();
            }
        }
    } else if (type.is("gemini")) {
        if (auto model = row["model"].nonEmptyStr()) state.model = model;
        const RowValue tokens = row["tokens"];
        if (tokens.isObject()) {
            if (auto total = tokens["total"].num()) {
                // Totals beyond 64 bits are no real count.
                const double whole = std::trunc(*total);
                if (std::fabs(whole) < 9.2e18) state.tokens = std::max(state.tokens, qint64(whole));
            }
        }
        QList<RowValue> calls;
        for (RowValue c : row["toolCalls"]) {
            if (row["toolCalls"].isArray() && c.isObject()) calls.append(c);
        }
        const std::optional<QString> x = geminiText(row["content"]);
        if (x) {
            state.saidRaw = x;
            const QString s = clip(*x, 280);
            const LiveTailItem* last = lastItem(state);
            if (!last || last->text != s)
                remember(state, LiveTailItem{LiveTailItem::Kind::text, std::nullopt, s, t});
            if (calls.isEmpty()) {
                state.lastKind = LineKind::assistantText;
                state.lastText = clip(*x, 72);
                state.lastStop.reset();
                state.turnEnded.reset();
            }
        }
        if (calls.isEmpty()) {
            if (!x) {
                state.lastKind = LineKind::assistantTool;
                state.lastTool.reset();
                state.lastText.reset();
                toolTime = true;
            }
        } else {
            for (RowValue call : calls) {
                const QString name = callName(call);
                const QString text = toolArgument(name, call["args"]);
                const LiveTailItem* last = lastItem(state);
                if (!last || last->name != name || last->text != text) {
                    std::optional<double> at = stampTime(call["timestamp"]);
                    remember(state, LiveTailItem{LiveTailItem::Kind::tool, name, text, at ? at : t});
                }
            }
            std::optional<RowValue> running;
            for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
                const QString status = (*it)["status"].nonEmptyStr().value_or(QString());
                if (!geminiDone().contains(status)) {
                    running = *it;
                    break;
                }
            }
            const RowValue target = running ? *running : calls.last();
            state.lastTool = targetName(target);
            if (!running) {
                state.lastKind = LineKind::toolResult;
                state.approvalAsked = false;
                state.turnEnded = false;
            } else {
                const QString name = state.lastTool.value_or(QString());
                state.lastKind = LineKind::assistantTool;
                state.approvalAsked = (*running)["status"].is("awaiting_approval");
                state.lastText = clip(toolArgument(name, (*running)["args"]), 44);
                state.pendingRaw = pendingOf(name, (*running)["args"]);
                toolTime = true;
            }
        }
    } else if (type.is("error")) {
        state.lastKind = LineKind::assistantText;
        const std::optional<QString> text = geminiText(row["content"]);
        state.lastText = text ? clip(*text, 72) : QStringLiteral("stopped on an error");
        state.turnEnded = true;
        state.turnEndedAt = t.value_or(state.lastAt);
        state.lastError = true;
    } else {
        return;
    }
    if (toolTime) {
        state.toolAt = t.value_or(state.lastAt);
        state.turnEnded = false;
    }
    if (t) state.lastAt = std::max(state.lastAt, *t);
    state.lastKey = key;
    state.rev = state.rev.value_or(0) + 1;
}

void foldGemini(const QStringList& lines, TranscriptState& state) {
    foldLines(lines, [&](RowValue row, std::string_view) { foldGeminiRow(row, state); });
}

TranscriptState foldGemini(const QStringList& lines) {
    TranscriptState state;
    foldGemini(lines, state);
    return state;
}

} // namespace Transcript

} // namespace vetra
