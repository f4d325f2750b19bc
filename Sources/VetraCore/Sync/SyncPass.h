#pragma once

#include "VetraCore/Sync/SyncRecords.h"
#include "VetraCore/Sync/SyncState.h"

#include <functional>
#include <optional>
#include <QHash>

namespace vetra {

// The decisions of one sync pass over store snapshots, apart from its requests: stamping
// the rows, queuing what changed, and folding the answers and the outcome back in. The
// service runs `stampRows` and `finish` inside the store's update-with-function, so the
// read and the write of "tasks" and "notes" never race another writer.
namespace SyncPass {

struct Rows {
    QList<JSONObject> tasks;
    QList<JSONObject> notes;
};

struct Stamped {
    Rows rows;
    JSONObject patch; // the rows that got an id or a stamp; empty when none did
};
Stamped stampRows(const JSONObject& store, const QString& stamp, const std::function<QString()>& newId);

struct Planned {
    SyncState state;
    Rows rows; // as stamped at the start
    // The stamp each row had when this pass queued it: a cursor only ever moves to one of
    // these, never to a stamp an edit made while the pass ran.
    QHash<QString, QString> taskStamps;
    QHash<QString, QString> noteStamps;
    // Where each row's key first stands in `rows`.
    QHash<QString, qsizetype> taskIndex;
    QHash<QString, qsizetype> noteIndex;
};
// Queues the rows changed since the push cursors, notes the deleted notes and queues the
// device's check-in.
Planned plan(const Rows& rows, SyncState state, const QString& stamp, const std::function<QString()>& newId,
             const QString& host);

struct Answers {
    QList<QueueItem> sent;
    QList<QueueItem> remaining;
    std::optional<QString> error;
    std::optional<JSONValue> tasks; // the tasks pull's answer, when it succeeded
    std::optional<JSONValue> notes; // the notes pull's answer, when it succeeded
};

struct Finished {
    JSONObject patch;
    SyncStatus status;
    SyncState state;
};
// Rows changed while the requests ran are queued for the next pass, the answers merged in,
// the cursors moved and the outcome recorded.
Finished finish(const JSONObject& store, const QString& stamp, const std::function<QString()>& newId,
                const Planned& planned, const Answers& answers);

// The one-time removal of leaked test rows; nothing when it ran before.
std::optional<JSONObject> leakedRowsPatch(const JSONObject& store, const QString& stamp, qsizetype* removed = nullptr);

} // namespace SyncPass

} // namespace vetra
