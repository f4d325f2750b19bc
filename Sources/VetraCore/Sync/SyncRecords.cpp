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

// Record keys are ASCII, so an exact find is the answer nearly always; lookupMember's
// canonical comparison only runs after a miss.
std::optional<JSONValue> member(const JSONObject& o, const QString& key) {
    const auto it = o.constFind(key);
    if (it != o.cend()) return *it;
    return lookupMember(o, key);
}
void put(JSONObject& o, const QString& key, JSONValue v) { setMember(o, key, std::move(v)); }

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
    static const QString key = QStringLiteral("id");
    if (const auto it = record.constFind(key); it != record.cend()) return it->looseString();
    const auto id = lookupMember(record, key);
    return id ? id->looseString() : QString();
}

QString updatedAt(const JSONObject& record) {
    static const QString key = QStringLiteral("updatedAt");
    if (const auto it = record.constFind(key); it != record.cend())
        return it->kind() == JSONValue::Kind::String ? *it->string() : QString();
    const auto v = lookupMember(record, key);
    return v ? v->string().value_or(QString()) : QString();
}

Stamped stamp(const QList<JSONObject>& records, const QString& now, const std::function<QString()>& newId,
              const QString& formerIdKey) {
    Stamped out;
    out.records.reserve(records.size());
    for (JSONObject r : records) {
        const auto id = member(r, QStringLiteral("id"));
        if (!id || !id->string() || !TaskModel::isUuid(*id->string())) {
            if (!formerIdKey.isEmpty() && id && id->string() && !id->string()->isEmpty()) put(r, formerIdKey, *id->string());
            put(r, QStringLiteral("id"), newId());
            out.changed = true;
        }
        const auto at = member(r, QStringLiteral("updatedAt"));
        if (!at || !at->string()) {
            put(r, QStringLiteral("updatedAt"), now);
            out.changed = true;
        }
        out.records.append(std::move(r));
    }
    return out;
}

JSONObject taskToApi(const JSONObject& task) {
    JSONObject out;
    put(out, QStringLiteral("id"), member(task, QStringLiteral("id")).value_or(JSONValue()));
    put(out, QStringLiteral("title"), member(task, QStringLiteral("title")).value_or(JSONValue()));
    const auto state = member(task, QStringLiteral("state"));
    const auto status = state && state->string() ? statusFor(*state->string()) : std::nullopt;
    put(out, QStringLiteral("status"), status.value_or(QStringLiteral("todo")));
    const auto priority = member(task, QStringLiteral("priority"));
    const QString p = priority ? priority->looseString() : QString();
    put(out, QStringLiteral("priority"), p == QLatin1String("high") ? 3 : p == QLatin1String("med") ? 2 : p == QLatin1String("low") ? 1 : 0);
    if (const auto source = member(task, QStringLiteral("source"))) put(out, QStringLiteral("source"), *source);
    if (const auto note = member(task, QStringLiteral("note"))) put(out, QStringLiteral("note"), *note);
    const auto due = member(task, QStringLiteral("dueAt"));
    if (due && due->string())
        if (const auto normal = normalizeISO(*due->string())) put(out, QStringLiteral("dueAt"), *normal);
    return out;
}

JSONObject apiToTask(const JSONObject& server, const std::optional<JSONObject>& prev) {
    JSONObject out = prev.value_or(JSONObject());
    put(out, QStringLiteral("id"), member(server, QStringLiteral("id")).value_or(JSONValue()));
    put(out, QStringLiteral("title"), member(server, QStringLiteral("title")).value_or(JSONValue()));
    const auto metadata = member(server, QStringLiteral("metadata"));
    const std::optional<JSONObject> meta = metadata ? metadata->object() : std::nullopt;
    const auto metaSource = meta ? lookupMember(*meta, QStringLiteral("source")) : std::nullopt;
    if (metaSource)
        put(out, QStringLiteral("source"), *metaSource);
    else if (!prev || !member(*prev, QStringLiteral("source")))
        put(out, QStringLiteral("source"), QStringLiteral("Web"));
    const auto metaNote = meta ? lookupMember(*meta, QStringLiteral("note")) : std::nullopt;
    put(out, QStringLiteral("note"), metaNote.value_or(JSONValue(QString())));
    const auto status = member(server, QStringLiteral("status"));
    const auto state = status && status->string() ? stateFor(*status->string()) : std::nullopt;
    put(out, QStringLiteral("state"), state.value_or(QStringLiteral("new")));
    if (const auto priority = member(server, QStringLiteral("priority")); priority && priority->number()) {
        const double n = *priority->number();
        put(out, QStringLiteral("priority"), n == 3 ? JSONValue(QStringLiteral("high")) : n == 2 ? JSONValue(QStringLiteral("med"))
                                                                          : n == 1 ? JSONValue(QStringLiteral("low"))
                                                                                   : JSONValue());
    }
    if (const auto at = member(server, QStringLiteral("updatedAt"))) {
        if (at->string())
            put(out, QStringLiteral("updatedAt"), *at->string());
        else if (at->number())
            put(out, QStringLiteral("updatedAt"), iso(*at->number()));
    }
    if (const auto due = member(server, QStringLiteral("dueAt"))) {
        const auto normal = due->string() ? normalizeISO(*due->string()) : std::nullopt;
        put(out, QStringLiteral("dueAt"), normal ? JSONValue(*normal) : JSONValue());
    }
    return out;
}

JSONObject noteToApi(const JSONObject& note) {
    JSONObject out;
    put(out, QStringLiteral("id"), member(note, QStringLiteral("id")).value_or(JSONValue()));
    put(out, QStringLiteral("title"), member(note, QStringLiteral("title")).value_or(JSONValue()));
    put(out, QStringLiteral("body"), member(note, QStringLiteral("body")).value_or(JSONValue(QString())));
    put(out, QStringLiteral("tags"), JSONArray());
    return out;
}

JSONObject apiToNote(const JSONObject& server) {
    JSONObject out;
    put(out, QStringLiteral("id"), member(server, QStringLiteral("id")).value_or(JSONValue()));
    put(out, QStringLiteral("title"), member(server, QStringLiteral("title")).value_or(JSONValue()));
    put(out, QStringLiteral("body"), member(server, QStringLiteral("body")).value_or(JSONValue()));
    put(out, QStringLiteral("by"), QStringLiteral("Web"));
    put(out, QStringLiteral("when"), QStringLiteral("from the dashboard"));
    const auto path = member(server, QStringLiteral("obsidianPath"));
    put(out, QStringLiteral("saved"), path && path->string() && !path->string()->isEmpty());
    put(out, QStringLiteral("updatedAt"), member(server, QStringLiteral("updatedAt")).value_or(JSONValue()));
    return out;
}

JSONObject runDoneToApi(const QString& title, const QString& agent, const QString& runId, bool isError,
                        const std::optional<QString>& text, std::optional<double> costUsd, std::optional<qint64> tokens) {
    JSONObject out;
    put(out, QStringLiteral("id"), QStringLiteral("local_run_") + runId);
    put(out, QStringLiteral("task"), title.isEmpty() ? QStringLiteral("Local run") : graphemes(title, 200));
    put(out, QStringLiteral("tier"), QStringLiteral("light"));
    put(out, QStringLiteral("model"), agent == QLatin1String("codex") ? QStringLiteral("codex-cli") : QStringLiteral("claude-code"));
    put(out, QStringLiteral("provider"), QStringLiteral("anthropic"));
    put(out, QStringLiteral("status"), isError ? QStringLiteral("failed") : QStringLiteral("succeeded"));
    const double cents = costUsd ? std::round(*costUsd * 100) : 0;
    put(out, QStringLiteral("costCents"), std::isfinite(cents) && cents > 0 ? cents : 0.0);
    put(out, QStringLiteral("inputTokens"), tokens.value_or(0));
    put(out, QStringLiteral("outputTokens"), 0);
    if (isError)
        put(out, QStringLiteral("error"), text ? graphemes(*text, 500) : QStringLiteral("error"));
    else
        put(out, QStringLiteral("result"), graphemes(text.value_or(QString()), 2000));
    return out;
}

JSONObject checkIn(const QString& deviceId, const QString& deviceName, qsizetype pending) {
    JSONObject out;
    put(out, QStringLiteral("deviceId"), deviceId);
    put(out, QStringLiteral("deviceName"), deviceName);
    put(out, QStringLiteral("status"), QStringLiteral("online"));
    if (pending >= 1) put(out, QStringLiteral("note"), QString::number(pending) + QStringLiteral(" pending"));
    return out;
}

QList<JSONObject> mergeById(const QList<JSONObject>& local, const QList<JSONObject>& remote) {
    QStringList keys;
    keys.reserve(local.size());
    QHash<QString, JSONObject> map;
    map.reserve(local.size());
    for (const JSONObject& r : local) {
        keys.append(recordKey(r));
        map.insert(keys.last(), r);
    }
    QList<JSONObject> fresh;
    for (const JSONObject& r : remote) {
        const auto it = map.find(recordKey(r));
        if (it == map.end()) {
            fresh.append(r);
            continue;
        }
        if (updatedAt(*it) < updatedAt(r)) *it = r;
    }
    QList<JSONObject> out;
    out.reserve(local.size() + fresh.size());
    for (const QString& k : std::as_const(keys)) out.append(map.value(k));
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
