#include "VetraCore/Sync/SyncPass.h"

#include "VetraCore/Sync/SeedRows.h"

namespace vetra::SyncPass {

namespace {

const QString kTasks = QStringLiteral("tasks");
const QString kNotes = QStringLiteral("notes");

std::optional<JSONValue> at(const JSONObject& store, const QString& key) { return lookupMember(store, key); }

QHash<QString, qsizetype> firstIndex(const QList<JSONObject>& rows) {
    QHash<QString, qsizetype> out;
    out.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString k = Sync::recordKey(rows[i]);
        if (!out.contains(k)) out.insert(k, i);
    }
    return out;
}

// Rows that differ from what the pass read at its start (or are new since) were edited
// while it ran.
template <class ToApi>
void requeueEdited(QList<QueueItem>& queue, const QList<JSONObject>& now, const QList<JSONObject>& before,
                   QueueItem::Kind kind, const ToApi& toApi, const std::function<QString()>& newId) {
    const QHash<QString, qsizetype> index = firstIndex(before);
    for (const JSONObject& row : now) {
        const QString k = Sync::recordKey(row);
        const auto it = index.constFind(k);
        if (it != index.constEnd() && before[*it] == row) continue;
        Sync::upsert(queue, kind, k, toApi(row), newId);
    }
}

// The cursor moves to the largest stamp among the rows this pass pushed: the stamp queued
// for the row in this pass, else (an item left from an earlier pass) the row's stamp now.
void raise(QString& cursor, const QueueItem& item, const QHash<QString, QString>& queued,
           const QHash<QString, qsizetype>& index, const QList<JSONObject>& rows) {
    QString stamp;
    if (const auto q = queued.constFind(item.recordId); q != queued.constEnd())
        stamp = *q;
    else if (const auto i = index.constFind(item.recordId); i != index.constEnd())
        stamp = Sync::updatedAt(rows[*i]);
    else
        return;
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
    const Sync::Stamped notes = Sync::stamp(Sync::records(at(store, kNotes)), stamp, newId);
    out.rows = {tasks.records, notes.records};
    if (tasks.changed) out.patch.insert(kTasks, Sync::toArray(tasks.records));
    if (notes.changed) out.patch.insert(kNotes, Sync::toArray(notes.records));
    return out;
}

Planned plan(const Rows& rows, SyncState state, const QString& stamp, const std::function<QString()>& newId,
             const QString& host) {
    Planned out;
    out.rows = rows;
    for (const JSONObject& t : rows.tasks) {
        const QString changed = Sync::updatedAt(t);
        if (!(changed > state.tasksPushedThrough)) continue;
        const QString k = Sync::recordKey(t);
        Sync::upsert(state.queue, QueueItem::Kind::task, k, Sync::taskToApi(t), newId);
        out.taskStamps.insert(k, changed);
    }
    for (const JSONObject& n : rows.notes) {
        const QString changed = Sync::updatedAt(n);
        if (!(changed > state.notesPushedThrough)) continue;
        const QString k = Sync::recordKey(n);
        Sync::upsert(state.queue, QueueItem::Kind::note, k, Sync::noteToApi(n), newId);
        out.noteStamps.insert(k, changed);
    }
    QStringList ids;
    for (const JSONObject& n : rows.notes) ids << Sync::recordKey(n);
    for (const QString& id : std::as_const(state.knownNoteIds))
        if (!ids.contains(id) && !state.tombstoneNotes.contains(id)) state.tombstoneNotes.insert(id, stamp);
    state.knownNoteIds = ids;
    Sync::upsert(state.queue, QueueItem::Kind::checkin, state.deviceId,
                 Sync::checkIn(state.deviceId, host, state.queue.size()), newId);
    out.state = std::move(state);
    return out;
}

Finished finish(const JSONObject& store, const QString& stamp, const std::function<QString()>& newId,
                const Planned& planned, const Answers& answers) {
    SyncState state = planned.state;
    state.queue = answers.remaining;
    Rows rows = stampRows(store, stamp, newId).rows;
    requeueEdited(state.queue, rows.tasks, planned.rows.tasks, QueueItem::Kind::task, Sync::taskToApi, newId);
    requeueEdited(state.queue, rows.notes, planned.rows.notes, QueueItem::Kind::note, Sync::noteToApi, newId);

    if (answers.tasks) {
        const JSONValue& v = *answers.tasks;
        const QHash<QString, qsizetype> startIndex = firstIndex(planned.rows.tasks);
        const QHash<QString, qsizetype> nowIndex = firstIndex(rows.tasks);
        QList<JSONObject> incoming;
        for (const JSONObject& r : Sync::records(v[kTasks])) {
            const QString k = Sync::recordKey(r);
            std::optional<JSONObject> prev;
            if (const auto i = startIndex.constFind(k); i != startIndex.constEnd()) prev = planned.rows.tasks[*i];
            JSONObject row = Sync::apiToTask(r, prev);
            if (SeedRows::isLeakedRow(row)) continue;
            if (const auto i = nowIndex.constFind(Sync::recordKey(row)); i != nowIndex.constEnd()) {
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
        QList<JSONObject> merged;
        for (const JSONObject& n : Sync::mergeById(rows.notes, incoming))
            if (!state.tombstoneNotes.contains(Sync::recordKey(n))) merged.append(n);
        rows.notes = merged;
    }

    const QHash<QString, qsizetype> taskIndex = firstIndex(rows.tasks);
    const QHash<QString, qsizetype> noteIndex = firstIndex(rows.notes);
    for (const QueueItem& item : answers.sent) {
        if (item.kind == QueueItem::Kind::task)
            raise(state.tasksPushedThrough, item, planned.taskStamps, taskIndex, rows.tasks);
        else if (item.kind == QueueItem::Kind::note)
            raise(state.notesPushedThrough, item, planned.noteStamps, noteIndex, rows.notes);
    }
    state.lastError = answers.error;
    if (!answers.error) state.lastSuccessAt = stamp;

    Finished out;
    out.patch.insert(SyncState::storeKey(), state.json());
    const auto keep = [&](const QString& key, const QList<JSONObject>& list) {
        const auto stored = at(store, key);
        const JSONValue value = Sync::toArray(list);
        if (stored ? *stored == value : list.isEmpty()) return;
        out.patch.insert(key, value);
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
