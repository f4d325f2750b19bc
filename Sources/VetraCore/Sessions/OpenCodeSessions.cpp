#include "VetraCore/Sessions/OpenCodeSessions.h"

#include <algorithm>
#include <cmath>

namespace vetra::OpenCodeSessions {

namespace {

std::optional<double> msOf(RowValue value) { return value.num(); }

void foldRows(RowValue info, RowValue parts, TranscriptState& state) {
    using namespace Transcript;
    const std::optional<double> created = msOf(info["time"]["created"]);
    const std::optional<double> completed = msOf(info["time"]["completed"]);
    const double base = created.value_or(0);
    // Spelled out from the double itself: a creation time beyond 64 bits must not be cast.
    // Adding 0 turns a negative zero into zero.
    const QString id = info["id"].nonEmptyStr().value_or(QString::number(std::trunc(base) + 0.0, 'f', 0));
    const QString key = QStringLiteral("oc:") + id;
    state.lastAt = std::max(state.lastAt, completed.value_or(base));

    if (info["role"].is("user")) {
        QStringList texts;
        for (RowValue part : parts) {
            if (part["type"].is("text") && !part["synthetic"].isTrue() && part["text"].isString()) {
                texts.append(part["text"].string());
            }
        }
        const QString text = texts.join(QLatin1Char('\n'));
        state.lastKind = LineKind::user;
        state.turnEnded = false;
        state.lastError.reset();
        state.saidRaw.reset();
        if (text.isEmpty()) {
            state.lastText.reset();
        } else {
            state.lastText = clip(text, 72);
        }
        state.lastKey = key;
        if (!text.isEmpty())
            remember(state, LiveTailItem{LiveTailItem::Kind::prompt, std::nullopt, clip(text, 280), base});
        return;
    }

    if (auto model = info["modelID"].nonEmptyStr()) state.model = shortModel(*model);
    std::optional<QString> visible;
    RowValue open;
    for (RowValue part : parts) {
        if (part["type"].is("text")) {
            auto text = part["text"].str();
            if (!text || text->trimmed().isEmpty()) continue;
            remember(state, LiveTailItem{LiveTailItem::Kind::text, std::nullopt, clip(*text, 280), base});
            visible = text;
        } else if (part["type"].is("tool")) {
            const QString name = part["tool"].nonEmptyStr().value_or(QStringLiteral("a tool"));
            const RowValue st = part["state"].isObject() ? part["state"] : RowValue();
            remember(state, LiveTailItem{LiveTailItem::Kind::tool, name, toolArgument(name, st["input"]),
                                         msOf(st["time"]["start"]).value_or(base)});
            open = (st["status"].is("pending") || st["status"].is("running")) ? part : RowValue();
            if (auto end = msOf(st["time"]["end"])) state.lastAt = std::max(state.lastAt, *end);
            if (auto start = msOf(st["time"]["start"])) state.lastAt = std::max(state.lastAt, *start);
        }
    }
    if (visible) state.saidRaw = visible;

    if (open.exists()) {
        const QString name = open["tool"].nonEmptyStr().value_or(QStringLiteral("a tool"));
        const RowValue st = open["state"];
        state.lastKind = LineKind::assistantTool;
        state.lastTool = name;
        state.lastText = clip(toolArgument(name, st["input"]), 44);
        state.pendingRaw = pendingOf(name, st["input"]);
        state.toolAt = msOf(st["time"]["start"]).value_or(base);
        state.turnEnded = false;
        state.lastKey = QStringLiteral("oc:") + open["callID"].nonEmptyStr().value_or(id);
        return;
    }
    state.lastKey = key;
    if (visible) state.lastText = clip(*visible, 72);
    if (!completed) {
        state.lastKind = visible ? LineKind::assistantText : LineKind::toolResult;
        state.lastStop = QStringLiteral("streaming");
        state.turnEnded = false;
        return;
    }
    const RowValue error = info["error"];
    if (error.isObject()) {
        if (error["name"].is("MessageAbortedError")) {
            state.lastKind = LineKind::interrupted;
            state.turnEnded = false;
            return;
        }
        state.lastError = true;
    }
    if (info["finish"].is("tool-calls") && !info.has("error")) {
        state.lastKind = LineKind::toolResult;
        state.turnEnded = false;
        return;
    }
    state.lastKind = LineKind::assistantText;
    state.lastStop.reset();
    state.turnEnded = true;
    state.turnEndedAt = completed;
}

} // namespace

void foldMessage(const Message& message, TranscriptState& state) {
    JSONArray parts;
    for (const JSONObject& part : message.parts)
        parts.append(part);
    const JSONValue whole =
        JSONObject{{QStringLiteral("info"), message.info}, {QStringLiteral("parts"), parts}};
    // Non-finite numbers cannot be written; such a message reads as one without them.
    const std::optional<QByteArray> bytes = whole.write();
    RowDoc doc;
    if (!bytes || !doc.parse(*bytes)) {
        doc.parse(QByteArrayLiteral(R"({"info":{},"parts":[]})"));
    }
    foldRows(doc.root()["info"], doc.root()["parts"], state);
}

TranscriptState fold(const QList<Message>& messages, qint64 turns, qint64 tokens) {
    TranscriptState state;
    state.turns = turns;
    state.tokens = tokens;
    for (const Message& m : messages)
        foldMessage(m, state);
    return state;
}

std::optional<double> ms(const std::optional<JSONValue>& value) {
    if (!value) return std::nullopt;
    auto n = value->number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

QString path(const QString& sessionId) { return QStringLiteral("opencode:") + sessionId; }

} // namespace vetra::OpenCodeSessions
