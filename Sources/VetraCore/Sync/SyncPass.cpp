#include "VetraCore/Sync/SyncPass.h"

#include "VetraCore/Notes/NotesModel.h"
#include "VetraCore/Sync/SeedRows.h"

#include <QSet>

namespace vetra::SyncPass {

namespace {

const QString kTasks = QStringLiteral("tasks");
const QString kNotes = QStringLiteral("notes");

std::optional<JSONValue> at(const JSONObject& store, const QString& key) { return lookupMember(store, key); }

// Rows read from the store twice share their data until someone writes one of them, which
// settles most comparisons without looking inside.
bool sameRow(const JSONObject& a, const JSONObject& b) { return a.isSharedWith(b) || JSONValue(a) == JSONValue(b); }

bool sameRows(const std::optional<JSONValue>& stored, const QList<JSONObject>& rows) {
    if (!stored || stored->kind() != JSONValue::Kind::Array) return false;
    const JSONArray& items = stored->items();
    if (items.size() != rows.size()) return false;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].kind() != JSONValue::Kind::Object || !sameRow(items[i].members(), rows[i])) return false;
    return true;
}

struct Keyed {
    QStringList keys;                  // each row's key, in row order
    QHash<QString, qsizetype> first;   // where each key first stands
};

Keyed keyed(const QList<JSONObject>& rows) {
    Keyed out;
    out.keys.reserve(rows.size());
    out.first.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        out.keys.append(Sync::recordKey(rows[i]));
        if (!out.first.contains(out.keys.last())) out.first.insert(out.keys.last(), i);
    }
    return out;
}

QHash<QString, qsizetype> firstIndex(const QList<JSONObject>& rows) { return keyed(rows).first; }

// Rows that differ from what the pass read at its start (or are new since) were edited
// while it ran.
template <class ToApi>
QSet<QString> requeueEdited(Sync::QueueIndex& queue, const QList<JSONObject>& now, const Keyed& nowKeys,
                            const QList<JSONObject>& before, const QHash<QString, qsizetype>& beforeIndex,
                            QueueItem::Kind kind, const ToApi& toApi) {
    QSet<QString> edited;
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QString& k = nowKeys.keys[i];
        const auto it = beforeIndex.constFind(k);
        if (it != beforeIndex.constEnd() && sameRow(before[*it], now[i])) continue;
        queue.upsert(kind, k, toApi(now[i]));
        edited.insert(k);
    }
    return edited;
}

// The cursor moves to the largest stamp among the rows this pass pushed: the stamp queued
// for the row in this pass, else (an item left from an earlier pass) the row's stamp now.
void raise(QString& cursor, const QueueItem& item, const QHash<QString, QString>& queued, const QList<JSONObject>& rows,
           std::optional<QHash<QString, qsizetype>>& index) {
    QString stamp;
    if (const auto q = queued.constFind(item.recordId); q != queued.constEnd()) {
        stamp = *q;
    } else {
        if (!index) index = firstIndex(rows);
        const auto i = index->constFind(item.recordId);
        if (i == index->constEnd()) return;
        stamp = Sync::updatedAt(rows[*i]);
    }
    if (cursor < stamp) cursor = stamp;
}

std::optional<QString> since(const JSONValue& answer) {
    const auto now = answer[QStringLiteral("now")];
    return now ? now->string() : std::nullopt;
}

} // namespace

Stamped stampRows(const JSONObject& store, const QString& stamp, const std::function<QString()>& newId) {
    Stamped out;
    const Sync::Stamped tasks = Sync::stamp(Sync::records(at(store, kTasks)), stamp, newId);
    const Sync::Stamped notes = Sync::stamp(Sync::records(at(store, kNotes)), stamp, newId, NotesModel::formerIdKey);
    out.rows = {tasks.records, notes.records};
    if (tasks.changed) out.patch.insert(kTasks, Sync::toArray(tasks.records));
    if (notes.changed) out.patch.insert(kNotes, Sync::toArray(notes.records));
    return out;
}

Planned plan(const Rows& rows, SyncState state, const QString& stamp, const std::function<QString()>& newId,
             const QString& host) {
    Planned out;
    out.rows = rows;
    out.taskIndex = firstIndex(rows.tasks);
    const Keyed notes = keyed(rows.notes);
    out.noteIndex = notes.first;
    Sync::QueueIndex queue(state.queue, newId);
    for (const JSONObject& t : rows.tasks) {
        const QString changed = Sync::updatedAt(t);
        if (!(changed > state.tasksPushedThrough)) continue;
        const QString k = Sync::recordKey(t);
        queue.upsert(QueueItem::Kind::task, k, Sync::taskToApi(t));
        out.taskStamps.insert(k, changed);
    }
    for (const JSONObject& n : rows.notes) {
        const QString changed = Sync::updatedAt(n);
        if (!(changed > state.notesPushedThrough)) continue;
        const QString k = Sync::recordKey(n);
        queue.upsert(QueueItem::Kind::note, k, Sync::noteToApi(n));
        out.noteStamps.insert(k, changed);
    }
    const QStringList& ids = notes.keys;
    for (const QString& id : std::as_const(state.knownNoteIds))
        if (!out.noteIndex.contains(id) && !state.tombstoneNotes.contains(id)) state.tombstoneNotes.insert(id, stamp);
    state.knownNoteIds = ids;
    queue.upsert(QueueItem::Kind::checkin, state.deviceId, Sync::checkIn(state.deviceId, host, state.queue.size()));
    out.state = std::move(state);
    return out;
}

Finished finish(const JSONObject& store, const QString& stamp, const std::function<QString()>& newId,
                const Planned& planned, const Answers& answers) {
    SyncState state = planned.state;
    state.queue = answers.remaining;
    Rows rows = stampRows(store, stamp, newId).rows;
    const Keyed nowTaskKeys = keyed(rows.tasks);
    const Keyed nowNoteKeys = keyed(rows.notes);
    const QHash<QString, qsizetype>& nowTasks = nowTaskKeys.first;
    Sync::QueueIndex queue(state.queue, newId);
    const QSet<QString> editedTasks =
        requeueEdited(queue, rows.tasks, nowTaskKeys, planned.rows.tasks, planned.taskIndex, QueueItem::Kind::task, Sync::taskToApi);
    requeueEdited(queue, rows.notes, nowNoteKeys, planned.rows.notes, planned.noteIndex, QueueItem::Kind::note, Sync::noteToApi);

    if (answers.tasks) {
        const JSONValue& v = *answers.tasks;
        QList<JSONObject> incoming;
        for (const JSONObject& r : Sync::records(v[kTasks])) {
            const QString k = Sync::recordKey(r);
            std::optional<JSONObject> prev;
            if (const auto i = planned.taskIndex.constFind(k); i != planned.taskIndex.constEnd()) prev = planned.rows.tasks[*i];
            JSONObject row = Sync::apiToTask(r, prev);
            if (SeedRows::isLeakedRow(row)) continue;
            // A row unchanged since the start is already under the server's fields (they were laid
            // over that very row); one edited meanwhile takes them over its new form.
            const QString key = Sync::recordKey(row);
            if (const auto i = nowTasks.constFind(key); i != nowTasks.constEnd() && editedTasks.contains(key)) {
                JSONObject laid = rows.tasks[*i];
                for (auto m = row.cbegin(); m != row.cend(); ++m) setMember(laid, m.key(), m.value());
                row = laid;
            }
            incoming.append(row);
        }
        state.tasksSince = since(v);
        rows.tasks = Sync::mergeById(rows.tasks, incoming);
    }
    if (answers.notes) {
        const JSONValue& v = *answers.notes;
        const Sync::Tombstoned t = Sync::applyTombstones(Sync::records(v[kNotes]), state.tombstoneNotes);
        for (const QString& k : t.cleared) state.tombstoneNotes.remove(k);
        QList<JSONObject> incoming;
        for (const JSONObject& n : t.kept) incoming.append(Sync::apiToNote(n));
        state.notesSince = since(v);
        // The server's copy knows nothing of a note's former id; the local row keeps it, so the
        // note's holders can still follow it.
        QHash<QString, JSONValue> formerIds;
        for (const JSONObject& n : std::as_const(rows.notes))
            if (const auto former = n.constFind(NotesModel::formerIdKey); former != n.cend())
                formerIds.insert(Sync::recordKey(n), *former);
        QList<JSONObject> merged;
        for (JSONObject n : Sync::mergeById(rows.notes, incoming)) {
            const QString k = Sync::recordKey(n);
            if (state.tombstoneNotes.contains(k)) continue;
            if (const auto former = formerIds.constFind(k); former != formerIds.cend() && !n.contains(NotesModel::formerIdKey))
                n.insert(NotesModel::formerIdKey, *former);
            merged.append(n);
        }
        rows.notes = merged;
    }

    std::optional<QHash<QString, qsizetype>> taskIndex, noteIndex;
    for (const QueueItem& item : answers.sent) {
        if (item.kind == QueueItem::Kind::task)
            raise(state.tasksPushedThrough, item, planned.taskStamps, rows.tasks, taskIndex);
        else if (item.kind == QueueItem::Kind::note)
            raise(state.notesPushedThrough, item, planned.noteStamps, rows.notes, noteIndex);
    }
    state.lastError = answers.error;
    if (!answers.error) state.lastSuccessAt = stamp;

    Finished out;
    out.patch.insert(SyncState::storeKey(), state.json());
    const auto keep = [&](const QString& key, const QList<JSONObject>& list) {
        const auto stored = at(store, key);
        if (stored ? sameRows(stored, list) : list.isEmpty()) return;
        out.patch.insert(key, Sync::toArray(list));
    };
    keep(kTasks, rows.tasks);
    keep(kNotes, rows.notes);
    out.status = SyncStatus{state.lastSuccessAt, state.queue.size(), state.lastError, state.lastError.has_value()};
    out.state = std::move(state);
    return out;
}

std::optional<JSONObject> leakedRowsPatch(const JSONObject& store, const QString& stamp, qsizetype* removed) {
    const auto stored = at(store, QStringLiteral("migrations"));
    JSONObject migrations = stored ? stored->object().value_or(JSONObject()) : JSONObject();
    const auto marker = lookupMember(migrations, Sync::leakedRowsMigration);
    if (marker && marker->string()) {
        if (removed) *removed = 0;
        return std::nullopt;
    }
    const Sync::Cleaned cleaned = Sync::removeLeakedTasks(Sync::records(at(store, kTasks)));
    setMember(migrations, Sync::leakedRowsMigration, stamp);
    JSONObject patch{{QStringLiteral("migrations"), migrations}};
    if (cleaned.removed > 0) patch.insert(kTasks, Sync::toArray(cleaned.tasks));
    if (removed) *removed = cleaned.removed;
    return patch;
}

} // namespace vetra::SyncPass
