#include "VetraCore/Bots/GrokTranscripts.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace vetra::GrokTranscripts {

namespace {

std::optional<JSONObject> objectAt(const JSONObject& o, const QString& key) {
    const auto it = o.constFind(key);
    if (it == o.cend() || it->kind() != JSONValue::Kind::Object) return std::nullopt;
    return it->members();
}

std::optional<QString> textAt(const JSONObject& o, const QString& key) {
    const auto it = o.constFind(key);
    if (it == o.cend()) return std::nullopt;
    return it->string();
}

bool trueAt(const JSONObject& o, const QString& key) {
    const auto it = o.constFind(key);
    return it != o.cend() && it->boolValue() == true;
}

QString kindOf(const JSONObject& entry) { return textAt(entry, QStringLiteral("kind")).value_or(QString()); }

// A finite positive entry time, else the file's.
double entryTime(const JSONObject& entry, double fileMtimeMs) {
    const auto it = entry.constFind(QStringLiteral("timestampMs"));
    if (it != entry.cend())
        if (const auto n = it->number(); n && std::isfinite(*n) && *n > 0) return *n;
    return fileMtimeMs;
}

bool usableTime(double t) { return std::isfinite(t) && t > 0; }

// An answered question: skipped, or a non-empty answer recorded.
bool answered(const JSONObject& o) {
    if (trueAt(o, QStringLiteral("widgetSkipped"))) return true;
    const auto v = textAt(o, QStringLiteral("respondedValue"));
    return v && !v->isEmpty();
}

QString rosterText(const JSONObject& row, const QString& key, qsizetype max) {
    return JSFormat::trim(textAt(row, key).value_or(QString())).left(max);
}

} // namespace

std::optional<QString> b32decodeStem(const QString& stem) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    QString s = stem.toUpper();
    while (s.endsWith(u'='))
        s.chop(1);
    QByteArray bytes;
    bytes.reserve(s.size() * 5 / 8 + 1);
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : s) {
        const qsizetype v = alphabet.indexOf(c);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 5) | quint32(v);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xFF));
        }
    }
    return QString::fromUtf8(bytes);
}

QString b32encodeStem(const QString& key) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    const QByteArray bytes = key.toUtf8();
    QString out;
    out.reserve(bytes.size() * 8 / 5 + 1);
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    if (bits > 0) out += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

std::optional<QString> keyOf(const QString& name) {
    if (!name.toLower().endsWith(QStringLiteral(".blob"))) return std::nullopt;
    return b32decodeStem(name.left(name.size() - 5));
}

bool matters(const QString& name) {
    const auto key = keyOf(name);
    return key && (key->contains(transcriptMark) || key->endsWith(rosterMark));
}

std::optional<QList<GrokRosterRow>> parseRoster(const std::optional<JSONValue>& json) {
    if (!json || json->kind() != JSONValue::Kind::Object) return std::nullopt;
    const auto value = objectAt(json->members(), QStringLiteral("value"));
    if (!value) return std::nullopt;
    const auto rows = value->constFind(QStringLiteral("rows"));
    if (rows == value->cend() || rows->kind() != JSONValue::Kind::Array) return std::nullopt;
    QList<GrokRosterRow> out;
    QSet<QString> taken;
    for (const JSONValue& item : rows->items()) {
        if (item.kind() != JSONValue::Kind::Object) continue;
        const JSONObject& row = item.members();
        if (trueAt(row, QStringLiteral("isHiddenFromSidebar"))) continue;
        const QString id = rosterText(row, QStringLiteral("id"), 80);
        if (id.isEmpty() || taken.contains(id)) continue;
        taken.insert(id);
        GrokRosterRow r;
        r.agentId = id;
        r.name = rosterText(row, QStringLiteral("name"), 60);
        if (r.name.isEmpty()) r.name = QStringLiteral("Bot");
        r.title = rosterText(row, QStringLiteral("title"), 40);
        r.avatarShape = rosterText(row, QStringLiteral("avatarShape"), 40);
        r.avatarColor = rosterText(row, QStringLiteral("avatarColor"), 40);
        r.unread = BotsBridgeRules::wholeCount(row.value(QStringLiteral("unreadCount")));
        if (const auto it = row.constFind(QStringLiteral("lastActivityAt")); it != row.cend())
            if (const auto n = it->number(); n && *n > 0 && JSDate::valid(*n))
                r.lastActivityAt = JSDate::iso(*n);
        out.append(r);
    }
    return out;
}

bool isInbound(const JSONObject& entry) {
    const QString kind = kindOf(entry);
    return (kind == QStringLiteral("message") &&
            textAt(entry, QStringLiteral("role")) == QStringLiteral("user")) ||
           kind == QStringLiteral("user-attachment");
}

bool isOutbound(const JSONObject& entry) {
    const QString kind = kindOf(entry);
    return kind == QStringLiteral("send-message") ||
           (kind == QStringLiteral("message") &&
            textAt(entry, QStringLiteral("role")) == QStringLiteral("assistant"));
}

std::optional<QString> openWidget(const JSONObject& message, const JSONObject& entry) {
    const auto widget = objectAt(message, QStringLiteral("widget"));
    const QString prompt =
        widget ? JSFormat::trim(textAt(*widget, QStringLiteral("prompt")).value_or(QString())) : QString();
    if (prompt.isEmpty() || answered(entry) || answered(message)) return std::nullopt;
    return prompt;
}

std::optional<QString> openPermission(const JSONObject& message) {
    const auto ask = objectAt(message, QStringLiteral("ask"));
    if (!ask) return std::nullopt;
    const QString status = textAt(*ask, QStringLiteral("status")).value_or(QStringLiteral("pending"));
    if (status != QStringLiteral("pending") && status != QStringLiteral("waiting") &&
        status != QStringLiteral("requested"))
        return std::nullopt;
    if (const auto action = textAt(*ask, QStringLiteral("action")))
        return QStringLiteral("Asks to ") + QString(*action).replace(u'-', u' ');
    return QStringLiteral("Asks to go ahead");
}

QString clip(const QString& text, int max) {
    if (text.size() <= max) return text;
    return JSFormat::trimEnd(text.left(std::max(0, max - 1))) + QChar(0x2026);
}

std::optional<EntryText> extractEntryText(const std::optional<JSONObject>& entry, int max) {
    if (!entry) return std::nullopt;
    const QString kind = kindOf(*entry);
    if (kind == QStringLiteral("send-message")) {
        const auto message = objectAt(*entry, QStringLiteral("message"));
        if (!message) return std::nullopt;
        const QString type = textAt(*message, QStringLiteral("type")).value_or(QString());
        if (type == QStringLiteral("text")) {
            const auto content = textAt(*message, QStringLiteral("content"));
            if (!content) return std::nullopt;
            const QString trimmed = JSFormat::trim(*content);
            if (trimmed.isEmpty()) return std::nullopt;
            return EntryText{clip(trimmed, max), BotLine::From::bot, false};
        }
        if (type == QStringLiteral("widget")) {
            const auto widget = objectAt(*message, QStringLiteral("widget"));
            const QString prompt =
                widget ? JSFormat::trim(textAt(*widget, QStringLiteral("prompt")).value_or(QString()))
                       : QString();
            if (prompt.isEmpty()) return std::nullopt;
            return EntryText{clip(prompt, max), BotLine::From::bot, true};
        }
        return std::nullopt;
    }
    if (kind == QStringLiteral("message")) {
        const auto content = textAt(*entry, QStringLiteral("content"));
        if (!content) return std::nullopt;
        // Talk between agents is not the user's conversation.
        if (entry->contains(QStringLiteral("toAgent")) || entry->contains(QStringLiteral("fromAgent")))
            return std::nullopt;
        const QString trimmed = JSFormat::trim(*content);
        if (trimmed.isEmpty()) return std::nullopt;
        const bool user = textAt(*entry, QStringLiteral("role")) == QStringLiteral("user");
        return EntryText{clip(trimmed, max), user ? BotLine::From::you : BotLine::From::bot, false};
    }
    return std::nullopt;
}

std::optional<BotLine> newestEntry(const std::optional<JSONValue>& entries, double fileMtimeMs) {
    if (!entries || entries->kind() != JSONValue::Kind::Array) return std::nullopt;
    const JSONArray& list = entries->items();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).kind() != JSONValue::Kind::Object) continue;
        const JSONObject& entry = list.at(i).members();
        const auto line = extractEntryText(entry, lineMax);
        if (!line) continue;
        const double t = entryTime(entry, fileMtimeMs);
        if (!usableTime(t)) return std::nullopt;
        return BotLine{line->text, JSDate::iso(t), line->from,
                       line->ask ? std::optional<bool>(true) : std::nullopt};
    }
    return std::nullopt;
}

std::optional<GrokHit> readTranscript(const std::optional<JSONValue>& entries, double fileMtimeMs,
                                      double now) {
    if (!entries || entries->kind() != JSONValue::Kind::Array) return std::nullopt;
    const JSONArray& list = entries->items();
    QList<BotLine> lines;
    GrokHit::State state = GrokHit::State::idle;
    bool decided = false;
    std::optional<double> until;
    std::optional<QString> handedTo;
    double activity = 0;

    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).kind() != JSONValue::Kind::Object) continue;
        const JSONObject& entry = list.at(i).members();
        const double t = entryTime(entry, fileMtimeMs);
        const bool inbound = isInbound(entry), outbound = isOutbound(entry);
        if ((inbound || outbound) && activity == 0) activity = t;
        if (!decided && (inbound || outbound)) {
            decided = true;
            const bool fresh = now - t < workingForMs;
            if (trueAt(entry, QStringLiteral("isStreaming"))) {
                state = GrokHit::State::working;
                until = t + workingForMs;
            } else if (inbound) {
                if (fresh) {
                    state = GrokHit::State::working;
                    until = t + workingForMs;
                }
            } else if (kindOf(entry) == QStringLiteral("message") &&
                       objectAt(entry, QStringLiteral("toAgent"))) {
                if (fresh) {
                    state = GrokHit::State::working;
                    until = t + workingForMs;
                    const auto to = objectAt(entry, QStringLiteral("toAgent"));
                    const auto name = textAt(*to, QStringLiteral("name"));
                    if (name && !JSFormat::trim(*name).isEmpty()) handedTo = JSFormat::slice(*name, 0, 40);
                }
            } else if (kindOf(entry) == QStringLiteral("send-message")) {
                const auto message = objectAt(entry, QStringLiteral("message"));
                const auto type = message ? textAt(*message, QStringLiteral("type")) : std::nullopt;
                if (type) {
                    std::optional<QString> ask;
                    const bool permission = *type == QStringLiteral("local-tool-permission");
                    if (*type == QStringLiteral("widget"))
                        ask = openWidget(*message, entry);
                    else if (permission)
                        ask = openPermission(*message);
                    if (ask && now - t < askingForMs) {
                        state = GrokHit::State::asking;
                        until = t + askingForMs;
                        if (permission) lines.append(BotLine{*ask, JSDate::iso(t), BotLine::From::bot, true});
                    }
                }
            }
        }
        if (lines.size() < historyLines) {
            const auto line = extractEntryText(entry, lines.isEmpty() ? lineMax : historyLineMax);
            if (line && usableTime(t))
                lines.append(BotLine{line->text, JSDate::iso(t), line->from,
                                     line->ask ? std::optional<bool>(true) : std::nullopt});
        }
        if (decided && lines.size() >= historyLines) break;
    }

    GrokHit hit;
    hit.state = state;
    hit.handedTo = handedTo;
    hit.stateUntil = until;
    if (activity > 0) hit.activityAt = JSDate::iso(activity);
    if (!lines.isEmpty()) {
        const BotLine& first = lines.first();
        hit.text = first.text;
        hit.at = first.at;
        hit.from = first.from;
        hit.ask = first.ask;
        hit.history = lines;
        return hit;
    }
    if (state == GrokHit::State::idle) return std::nullopt;
    hit.at = JSDate::iso(activity > 0 ? activity : fileMtimeMs);
    hit.from = BotLine::From::bot;
    hit.history = QList<BotLine>{};
    return hit;
}

} // namespace vetra::GrokTranscripts
