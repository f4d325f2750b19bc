#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <functional>
#include <optional>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vetra {

// The records exchanged with the sync server and their mapping to the app's own task rows
// ("tasks") and note drafts ("notes"). Pure; malformed input maps to defaults, never fails.
// Stamps are the fixed 24-character UTC form and order as plain text.
namespace Sync {

// ms since 1970 to "YYYY-MM-DDTHH:MM:SS.mmmZ"; an instant outside years 0-9999 gives the epoch.
QString iso(double ms);
std::optional<QString> normalizeISO(const QString& text);
QString uuid();

// The loose text of a record's "id": how the two sides match records.
QString recordKey(const JSONObject& record);
// The record's "updatedAt" when it is text, else "".
QString updatedAt(const JSONObject& record);

struct Stamped {
    QList<JSONObject> records;
    bool changed = false;
};
// Records without a UUID id get one, records without a text "updatedAt" get `now`. Given
// `formerIdKey`, a record that had a text id keeps it under that key, so its holders can
// follow the record to its new id.
Stamped stamp(const QList<JSONObject>& records, const QString& now, const std::function<QString()>& newId,
              const QString& formerIdKey = QString());

JSONObject taskToApi(const JSONObject& task);
JSONObject apiToTask(const JSONObject& server, const std::optional<JSONObject>& prev);
JSONObject noteToApi(const JSONObject& note);
JSONObject apiToNote(const JSONObject& server);
JSONObject runDoneToApi(const QString& title, const QString& agent, const QString& runId, bool isError,
                        const std::optional<QString>& text, std::optional<double> costUsd, std::optional<qint64> tokens);
JSONObject checkIn(const QString& deviceId, const QString& deviceName, qsizetype pending);

// Local records in place, the later stamp winning (equal stamps keep the local one), then
// the remote records whose key is new.
QList<JSONObject> mergeById(const QList<JSONObject>& local, const QList<JSONObject>& remote);
JSONObject reconcile(const std::optional<JSONObject>& local, const JSONObject& remote);

struct Tombstoned {
    QList<JSONObject> kept;
    QStringList cleared; // tombstones a newer server copy overrides
};
Tombstoned applyTombstones(const QList<JSONObject>& pulled, const QMap<QString, QString>& tombstones);

struct Cleaned {
    QList<JSONObject> tasks;
    qsizetype removed = 0;
};
Cleaned removeLeakedTasks(const QList<JSONObject>& tasks);

// The object elements of a JSON array, in order; anything else gives none.
QList<JSONObject> records(const std::optional<JSONValue>& value);
JSONArray toArray(const QList<JSONObject>& records);

inline const QString leakedRowsMigration = QStringLiteral("leakedRowsRemovedAt");

} // namespace Sync

} // namespace vetra
