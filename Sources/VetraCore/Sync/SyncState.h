#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <functional>
#include <optional>
#include <QList>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace vetra {

struct QueueItem {
    enum class Kind { task, note, run, checkin };
    QString id; // the item's own id, never sent
    Kind kind = Kind::task;
    QString recordId;
    JSONObject payload;
    bool operator==(const QueueItem&) const = default;
};

QString rawValue(QueueItem::Kind kind);
std::optional<QueueItem::Kind> parseQueueItemKind(const QString& raw);

template <> struct JSONCodec<QueueItem::Kind> : JSONTextEnumCodec<QueueItem::Kind, rawValue, parseQueueItemKind> {};
template <> struct JSONCodec<QueueItem> {
    static JSONValue encode(const QueueItem& q);
    static std::optional<QueueItem> decode(const JSONValue& v);
};

// The sync client's one persisted value, under the store key "sync".
struct SyncState {
    QString deviceId;
    QString tasksPushedThrough;
    QString notesPushedThrough;
    std::optional<QString> tasksSince;
    std::optional<QString> notesSince;
    QStringList knownNoteIds;
    QMap<QString, QString> tombstoneNotes; // note key to when its deletion was noticed
    QList<QueueItem> queue;
    std::optional<QString> lastSuccessAt;
    std::optional<QString> lastError;

    static QString epoch() { return QStringLiteral("1970-01-01T00:00:00.000Z"); }
    static QString storeKey() { return QStringLiteral("sync"); }
    static SyncState fresh(const QString& deviceId);
    // Lenient field by field; an unreadable queue reads as empty.
    static SyncState from(const std::optional<JSONValue>& stored, const std::function<QString()>& newDeviceId);
    JSONValue json() const;
    bool operator==(const SyncState&) const = default;
};

struct SyncStatus {
    std::optional<QString> lastSuccessAt;
    qsizetype pendingCount = 0;
    std::optional<QString> lastError;
    bool offline = false;

    static SyncStatus of(const SyncState& state);
    bool operator==(const SyncStatus&) const = default;
};

namespace Sync {

// One item per kind and record: a later change takes the first one's place and id.
void upsert(QList<QueueItem>& queue, QueueItem::Kind kind, const QString& recordId, const JSONObject& payload,
            const std::function<QString()>& newId);

// The same rule for many changes in a row, each found in constant time.
class QueueIndex {
public:
    QueueIndex(QList<QueueItem>& queue, std::function<QString()> newId);
    void upsert(QueueItem::Kind kind, const QString& recordId, const JSONObject& payload);

private:
    QList<QueueItem>& queue_;
    std::function<QString()> newId_;
    QHash<QString, qsizetype> at_;
};

struct Drained {
    QList<QueueItem> remaining;
    QList<QueueItem> sent;
    std::optional<QString> error;
};
// Sends one item after another; the first failure (an exception) stops, keeping that item
// and the rest.
QCoro::Task<Drained> drain(QList<QueueItem> queue, std::function<QCoro::Task<void>(const QueueItem&)> send);

} // namespace Sync

} // namespace vetra
