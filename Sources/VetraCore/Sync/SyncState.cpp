#include "VetraCore/Sync/SyncState.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/HTTPClient.h"

namespace vetra {

namespace {
constexpr EnumRow<QueueItem::Kind> kQueueKinds[] = {{QueueItem::Kind::task, "task"},
                                                   {QueueItem::Kind::note, "note"},
                                                   {QueueItem::Kind::run, "run"},
                                                   {QueueItem::Kind::checkin, "checkin"}};
} // namespace

QString rawValue(QueueItem::Kind kind) { return rawText(kQueueKinds, kind); }

std::optional<QueueItem::Kind> parseQueueItemKind(const QString& raw) { return parseText(kQueueKinds, raw); }

JSONValue JSONCodec<QueueItem>::encode(const QueueItem& q) {
    return JSONObjectBuilder().set("id", q.id).set("kind", q.kind).set("recordId", q.recordId).set("payload", q.payload).build();
}

std::optional<QueueItem> JSONCodec<QueueItem>::decode(const JSONValue& v) {
    JSONFields in(v);
    QueueItem q;
    in.required("id", q.id);
    in.required("kind", q.kind);
    in.required("recordId", q.recordId);
    in.required("payload", q.payload);
    return in.finish(q);
}

SyncState SyncState::fresh(const QString& deviceId) {
    SyncState s;
    s.deviceId = deviceId;
    s.tasksPushedThrough = s.notesPushedThrough = epoch();
    return s;
}

SyncState SyncState::from(const std::optional<JSONValue>& stored, const std::function<QString()>& newDeviceId) {
    if (!stored || stored->kind() != JSONValue::Kind::Object) return fresh(newDeviceId());
    const JSONObject& o = stored->members();
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto v = lookupMember(o, QString::fromLatin1(key));
        return v ? v->string() : std::nullopt;
    };
    SyncState s;
    const auto device = text("deviceId");
    s.deviceId = device ? *device : newDeviceId();
    s.tasksPushedThrough = text("tasksPushedThrough").value_or(epoch());
    s.notesPushedThrough = text("notesPushedThrough").value_or(epoch());
    s.tasksSince = text("tasksSince");
    s.notesSince = text("notesSince");
    s.lastSuccessAt = text("lastSuccessAt");
    s.lastError = text("lastError");
    if (const auto ids = lookupMember(o, QStringLiteral("knownNoteIds")))
        for (const JSONValue& v : ids->items())
            if (const auto t = v.string()) s.knownNoteIds.append(*t);
    if (const auto tombs = lookupMember(o, QStringLiteral("tombstoneNotes")))
        for (auto it = tombs->members().cbegin(); it != tombs->members().cend(); ++it)
            if (const auto t = it.value().string()) s.tombstoneNotes.insert(it.key(), *t);
    if (const auto queue = lookupMember(o, QStringLiteral("queue")))
        s.queue = fromJSON<QList<QueueItem>>(*queue).value_or(QList<QueueItem>());
    return s;
}

JSONValue SyncState::json() const {
    return JSONObjectBuilder()
        .set("deviceId", deviceId)
        .set("tasksPushedThrough", tasksPushedThrough)
        .set("notesPushedThrough", notesPushedThrough)
        .set("tasksSince", tasksSince)
        .set("notesSince", notesSince)
        .set("knownNoteIds", knownNoteIds)
        .set("tombstoneNotes", tombstoneNotes)
        .set("queue", toJSON(queue).value_or(JSONValue(JSONArray())))
        .set("lastSuccessAt", lastSuccessAt)
        .set("lastError", lastError)
        .build();
}

SyncStatus SyncStatus::of(const SyncState& state) {
    return SyncStatus{state.lastSuccessAt, state.queue.size(), state.lastError, state.lastError.has_value()};
}

namespace Sync {

namespace {
QString queueKey(QueueItem::Kind kind, const QString& recordId) { return rawValue(kind) + QChar(u'\x1f') + recordId; }
} // namespace

QueueIndex::QueueIndex(QList<QueueItem>& queue, std::function<QString()> newId) : queue_(queue), newId_(std::move(newId)) {
    at_.reserve(queue_.size());
    // The first of several items with one key holds it, as a scan from the front finds it.
    for (qsizetype i = queue_.size() - 1; i >= 0; --i) at_.insert(queueKey(queue_[i].kind, queue_[i].recordId), i);
}

void QueueIndex::upsert(QueueItem::Kind kind, const QString& recordId, const JSONObject& payload) {
    const QString key = queueKey(kind, recordId);
    if (const auto it = at_.constFind(key); it != at_.constEnd()) {
        queue_[*it].payload = payload;
        return;
    }
    at_.insert(key, queue_.size());
    queue_.append(QueueItem{newId_(), kind, recordId, payload});
}

void upsert(QList<QueueItem>& queue, QueueItem::Kind kind, const QString& recordId, const JSONObject& payload,
            const std::function<QString()>& newId) {
    QueueIndex(queue, newId).upsert(kind, recordId, payload);
}

QCoro::Task<Drained> drain(QList<QueueItem> queue, std::function<QCoro::Task<void>(const QueueItem&)> send) {
    Drained out;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        std::optional<QString> error;
        try {
            const QueueItem item = queue[i];
            co_await send(item);
        } catch (const HTTPTransportError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (error) {
            out.remaining = queue.mid(i);
            out.error = error;
            co_return out;
        }
        out.sent.append(queue[i]);
    }
    co_return out;
}

} // namespace Sync

} // namespace vetra
