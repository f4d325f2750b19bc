#include "VetraCore/Sync/SyncRecords.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Sync/SeedRows.h"
#include "VetraCore/Today/TaskModel.h"

#include <cmath>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace vetra::Sync {

namespace {

const QString kEpoch = QStringLiteral("1970-01-01T00:00:00.000Z");

std::optional<JSONValue> member(const JSONObject& o, const char* key) { return lookupMember(o, QString::fromLatin1(key)); }
void put(JSONObject& o, const char* key, JSONValue v) { setMember(o, QString::fromLatin1(key), std::move(v)); }

// The first n user-perceived characters.
QString graphemes(const QString& text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos = 0;
    for (int count = 0; count < n; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        pos = next;
    }
    return text.left(pos);
}

std::optional<QString> statusFor(const QString& state) {
    static const QHash<QString, QString> table{{QStringLiteral("new"), QStringLiteral("todo")},
                                               {QStringLiteral("queued"), QStringLiteral("doing")},
                                               {QStringLiteral("done"), QStringLiteral("done")},
                                               {QStringLiteral("gone"), QStringLiteral("dropped")}};
    const auto it = table.constFind(state);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> stateFor(const QString& status) {
    static const QHash<QString, QString> table{{QStringLiteral("inbox"), QStringLiteral("new")},
                                               {QStringLiteral("todo"), QStringLiteral("new")},
                                               {QStringLiteral("doing"), QStringLiteral("queued")},
                                               {QStringLiteral("done"), QStringLiteral("done")},
                                               {QStringLiteral("dropped"), QStringLiteral("gone")}};
    const auto it = table.constFind(status);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

} // namespace

QString iso(double ms) {
    if (!std::isfinite(ms) || !JSDate::valid(ms)) return kEpoch;
    const QString text = JSDate::iso(std::floor(ms));
    return text.size() == 24 ? text : kEpoch;
}

std::optional<QString> normalizeISO(const QString& text) {
    const auto t = Clock::parseISO(text);
    if (!t) return std::nullopt;
    return iso(*t);
}

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

QString recordKey(const JSONObject& record) {
    const auto id = member(record, "id");
    return id ? id->looseString() : QString();
}

QString updatedAt(const JSONObject& record) {
    const auto v = member(record, "updatedAt");
    return v ? v->string().value_or(QString()) : QString();
}

Stamped stamp(const QList<JSONObject>& records, const QString& now, const std::function<QString()>& newId) {
    Stamped out;
    out.records.reserve(records.size());
    for (JSONObject r : records) {
        const auto id = member(r, "id");
        if (!id || !id->string() || !TaskModel::isUuid(*id->string())) {
            put(r, "id", newId());
            out.changed = true;
        }
        const auto at = member(r, "updatedAt");
        if (!at || !at->string()) {
            put(r, "updatedAt", now);
            out.changed = true;
        }
        out.records.append(std::move(r));
    }
    return out;
}

JSONObject taskToApi(const JSONObject& task) {
    JSONObject out;
    put(out, "id", member(task, "id").value_or(JSONValue()));
    put(out, "title", member(task, "title").value_or(JSONValue()));
    const auto state = member(task, "state");
    const auto status = state && state->string() ? statusFor(*state->string()) : std::nullopt;
    put(out, "status", status.value_or(QStringLiteral("todo")));
    const auto priority = member(task, "priority");
    const QString p = priority ? priority->looseString() : QString();
    put(out, "priority", p == QLatin1String("high") ? 3 : p == QLatin1String("med") ? 2 : p == QLatin1String("low") ? 1 : 0);
    if (const auto source = member(task, "source")) put(out, "source", *source);
    if (const auto note = member(task, "note")) put(out, "note", *note);
    const auto due = member(task, "dueAt");
    if (due && due->string())
        if (const auto normal = normalizeISO(*due->string())) put(out, "dueAt", *normal);
    return out;
}

JSONObject apiToTask(const JSONObject& server, const std::optional<JSONObject>& prev) {
    JSONObject out = prev.value_or(JSONObject());
    put(out, "id", member(server, "id").value_or(JSONValue()));
    put(out, "title", member(server, "title").value_or(JSONValue()));
    const auto metadata = member(server, "metadata");
    const std::optional<JSONObject> meta = metadata ? metadata->object() : std::nullopt;
    const auto metaSource = meta ? lookupMember(*meta, QStringLiteral("source")) : std::nullopt;
    if (metaSource)
        put(out, "source", *metaSource);
    else if (!prev || !member(*prev, "source"))
        put(out, "source", QStringLiteral("Web"));
    const auto metaNote = meta ? lookupMember(*meta, QStringLiteral("note")) : std::nullopt;
    put(out, "note", metaNote.value_or(JSONValue(QString())));
    const auto status = member(server, "status");
    const auto state = status && status->string() ? stateFor(*status->string()) : std::nullopt;
    put(out, "state", state.value_or(QStringLiteral("new")));
    if (const auto priority = member(server, "priority"); priority && priority->number()) {
        const double n = *priority->number();
        put(out, "priority", n == 3 ? JSONValue(QStringLiteral("high")) : n == 2 ? JSONValue(QStringLiteral("med"))
                                                                          : n == 1 ? JSONValue(QStringLiteral("low"))
                                                                                   : JSONValue());
    }
    if (const auto at = member(server, "updatedAt")) {
        if (at->string())
            put(out, "updatedAt", *at->string());
        else if (at->number())
            put(out, "updatedAt", iso(*at->number()));
    }
    if (const auto due = member(server, "dueAt")) {
        const auto normal = due->string() ? normalizeISO(*due->string()) : std::nullopt;
        put(out, "dueAt", normal ? JSONValue(*normal) : JSONValue());
    }
    return out;
}

JSONObject noteToApi(const JSONObject& note) {
    JSONObject out;
    put(out, "id", member(note, "id").value_or(JSONValue()));
    put(out, "title", member(note, "title").value_or(JSONValue()));
    put(out, "body", member(note, "body").value_or(JSONValue(QString())));
    put(out, "tags", JSONArray());
    return out;
}

JSONObject apiToNote(const JSONObject& server) {
    JSONObject out;
    put(out, "id", member(server, "id").value_or(JSONValue()));
    put(out, "title", member(server, "title").value_or(JSONValue()));
    put(out, "body", member(server, "body").value_or(JSONValue()));
    put(out, "by", QStringLiteral("Web"));
    put(out, "when", QStringLiteral("from the dashboard"));
    const auto path = member(server, "obsidianPath");
    put(out, "saved", path && path->string() && !path->string()->isEmpty());
    put(out, "updatedAt", member(server, "updatedAt").value_or(JSONValue()));
    return out;
}

JSONObject runDoneToApi(const QString& title, const QString& agent, const QString& runId, bool isError,
                        const std::optional<QString>& text, std::optional<double> costUsd, std::optional<qint64> tokens) {
    JSONObject out;
    put(out, "id", QStringLiteral("local_run_") + runId);
    put(out, "task", title.isEmpty() ? QStringLiteral("Local run") : graphemes(title, 200));
    put(out, "tier", QStringLiteral("light"));
    put(out, "model", agent == QLatin1String("codex") ? QStringLiteral("codex-cli") : QStringLiteral("claude-code"));
    put(out, "provider", QStringLiteral("anthropic"));
    put(out, "status", isError ? QStringLiteral("failed") : QStringLiteral("succeeded"));
    const double cents = costUsd ? std::round(*costUsd * 100) : 0;
    put(out, "costCents", std::isfinite(cents) && cents > 0 ? cents : 0.0);
    put(out, "inputTokens", tokens.value_or(0));
    put(out, "outputTokens", 0);
    if (isError)
        put(out, "error", text ? graphemes(*text, 500) : QStringLiteral("error"));
    else
        put(out, "result", graphemes(text.value_or(QString()), 2000));
    return out;
}

JSONObject checkIn(const QString& deviceId, const QString& deviceName, qsizetype pending) {
    JSONObject out;
    put(out, "deviceId", deviceId);
    put(out, "deviceName", deviceName);
    put(out, "status", QStringLiteral("online"));
    if (pending >= 1) put(out, "note", QString::number(pending) + QStringLiteral(" pending"));
    return out;
}

QList<JSONObject> mergeById(const QList<JSONObject>& local, const QList<JSONObject>& remote) {
    QHash<QString, JSONObject> map;
    for (const JSONObject& r : local) map.insert(recordKey(r), r);
    QList<JSONObject> fresh;
    for (const JSONObject& r : remote) {
        const QString k = recordKey(r);
        const auto it = map.find(k);
        if (it == map.end()) {
            fresh.append(r);
            continue;
        }
        if (updatedAt(*it) < updatedAt(r)) *it = r;
    }
    QList<JSONObject> out;
    out.reserve(local.size() + fresh.size());
    for (const JSONObject& r : local) out.append(map.value(recordKey(r)));
    out += fresh;
    return out;
}

JSONObject reconcile(const std::optional<JSONObject>& local, const JSONObject& remote) {
    if (!local) return remote;
    return updatedAt(*local) < updatedAt(remote) ? remote : *local;
}

Tombstoned applyTombstones(const QList<JSONObject>& pulled, const QMap<QString, QString>& tombstones) {
    Tombstoned out;
    for (const JSONObject& note : pulled) {
        const QString k = recordKey(note);
        const auto it = tombstones.constFind(k);
        if (it == tombstones.constEnd() || it->isEmpty()) {
            out.kept.append(note);
            continue;
        }
        const QString u = updatedAt(note);
        if (*it < u) {
            out.kept.append(note);
            out.cleared.append(k);
        }
    }
    return out;
}

Cleaned removeLeakedTasks(const QList<JSONObject>& tasks) {
    Cleaned out;
    for (const JSONObject& t : tasks) {
        if (SeedRows::isLeakedRow(t))
            ++out.removed;
        else
            out.tasks.append(t);
    }
    return out;
}

QList<JSONObject> records(const std::optional<JSONValue>& value) {
    QList<JSONObject> out;
    if (!value) return out;
    for (const JSONValue& v : value->items())
        if (v.kind() == JSONValue::Kind::Object) out.append(v.members());
    return out;
}

JSONArray toArray(const QList<JSONObject>& records) {
    JSONArray out;
    out.reserve(records.size());
    for (const JSONObject& r : records) out.append(r);
    return out;
}

} // namespace vetra::Sync
