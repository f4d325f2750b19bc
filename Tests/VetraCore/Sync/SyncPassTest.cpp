// The sync state reads leniently and coalesces its queue; a pass queues what changed since
// its cursors and folds answers back in without losing an edit made while it ran.
#include "VetraCore/Sync/SyncPass.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <stdexcept>

using namespace vetra;

namespace {

JSONObject row(std::initializer_list<std::pair<QString, JSONValue>> members) { return JSONValue::object(members).members(); }

std::function<QString()> ids(QString prefix) {
    auto n = std::make_shared<int>(0);
    return [prefix, n] { return prefix + QString::number(++*n); };
}

const QString kA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString kB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString kT1 = QStringLiteral("2025-03-12T10:00:00.000Z");
const QString kT2 = QStringLiteral("2025-03-12T10:05:00.000Z");
const QString kStamp = QStringLiteral("2025-03-12T11:00:00.000Z");

JSONObject storeWith(const QList<JSONObject>& tasks, const QList<JSONObject>& notes = {}) {
    JSONObject s;
    s.insert(QStringLiteral("tasks"), Sync::toArray(tasks));
    if (!notes.isEmpty()) s.insert(QStringLiteral("notes"), Sync::toArray(notes));
    return s;
}

QStringList kinds(const QList<QueueItem>& queue) {
    QStringList out;
    for (const auto& q : queue) out << rawValue(q.kind) + QLatin1Char(':') + q.recordId;
    return out;
}

} // namespace

TEST(SyncState, ReadsFieldByField) {
    for (const auto& v : {std::optional<JSONValue>(), std::optional<JSONValue>(JSONValue()), std::optional<JSONValue>(JSONValue(JSONArray()))}) {
        const SyncState s = SyncState::from(v, [] { return QStringLiteral("dev-1"); });
        EXPECT_EQ(s, SyncState::fresh(QStringLiteral("dev-1")));
        EXPECT_EQ(s.tasksPushedThrough, QStringLiteral("1970-01-01T00:00:00.000Z"));
    }
    const JSONValue stored = JSONValue::object({{"deviceId", 5}, {"tasksSince", "S"}, {"knownNoteIds", JSONValue::array({"a", 1, "b"})},
                                                {"tombstoneNotes", JSONValue::object({{"x", "T"}, {"y", 2}})}});
    const SyncState s = SyncState::from(stored, [] { return QStringLiteral("new-id"); });
    EXPECT_EQ(s.deviceId, QStringLiteral("new-id"));
    EXPECT_EQ(s.tasksSince, QStringLiteral("S"));
    EXPECT_EQ(s.knownNoteIds, (QStringList{"a", "b"}));
    EXPECT_EQ(s.tombstoneNotes, (QMap<QString, QString>{{QStringLiteral("x"), QStringLiteral("T")}}));
    const JSONValue badQueue = JSONValue::object(
        {{"queue", JSONValue::array({JSONValue::object({{"id", "1"}, {"kind", "task"}, {"recordId", "r"}, {"payload", JSONObject()}}),
                                     JSONValue::object({{"id", "2"}, {"kind", "email"}, {"recordId", "r"}, {"payload", JSONObject()}})})}});
    EXPECT_TRUE(SyncState::from(badQueue, [] { return QStringLiteral("d"); }).queue.isEmpty());
    const JSONValue fresh = SyncState::fresh(QStringLiteral("d")).json();
    for (const char* key : {"tasksSince", "notesSince", "lastSuccessAt", "lastError"}) EXPECT_TRUE(fresh[QString::fromUtf8(key)]->isNull()) << key;
    EXPECT_EQ(fresh[QStringLiteral("queue")], JSONValue(JSONArray()));
    EXPECT_EQ(SyncState::from(fresh, [] { return QStringLiteral("other"); }), SyncState::fresh(QStringLiteral("d")));
    SyncState offline = SyncState::fresh(QStringLiteral("d"));
    offline.lastError = QStringLiteral("down");
    EXPECT_EQ(SyncStatus::of(offline), (SyncStatus{std::nullopt, 0, QStringLiteral("down"), true}));
}

TEST(SyncState, QueueCoalescesAndDrainsInOrder) {
    QList<QueueItem> queue;
    auto make = ids(QStringLiteral("q"));
    Sync::upsert(queue, QueueItem::Kind::task, QStringLiteral("r"), row({{"v", 1}}), make);
    Sync::upsert(queue, QueueItem::Kind::note, QStringLiteral("r"), row({{"v", 1}}), make);
    Sync::upsert(queue, QueueItem::Kind::task, QStringLiteral("r"), row({{"v", 2}}), make);
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue[0].id, QStringLiteral("q1"));
    EXPECT_EQ(queue[0].payload, row({{"v", 2}}));
    Sync::upsert(queue, QueueItem::Kind::run, QStringLiteral("x"), {}, make);
    QStringList called;
    auto drained = QCoro::waitFor([&]() -> QCoro::Task<Sync::Drained> {
        co_return co_await Sync::drain(queue, [&](const QueueItem& item) -> QCoro::Task<void> {
            called << item.id;
            if (item.kind == QueueItem::Kind::note) throw std::runtime_error("POST /sync/notes/push -> 500");
            co_return;
        });
    }());
    EXPECT_EQ(called, (QStringList{"q1", "q2"}));
    EXPECT_EQ(drained.sent.size(), 1);
    EXPECT_EQ(kinds(drained.remaining), (QStringList{"note:r", "run:x"}));
    EXPECT_EQ(drained.error, QStringLiteral("POST /sync/notes/push -> 500"));
    called.clear();
    const auto empty = QCoro::waitFor(Sync::drain({}, [&](const QueueItem&) -> QCoro::Task<void> {
        called << QStringLiteral("x");
        co_return;
    }));
    EXPECT_TRUE(called.isEmpty());
    EXPECT_FALSE(empty.error);
}

TEST(SyncPass, QueuesChangesSinceTheCursorsAndTheCheckIn) {
    const JSONObject store = storeWith({row({{"id", kA}, {"title", "A"}, {"updatedAt", kT1}}), row({{"id", kB}, {"title", "B"}, {"updatedAt", kT2}}),
                                        row({{"title", "New"}})});
    const auto stamped = SyncPass::stampRows(store, kStamp, ids(QStringLiteral("cccccccc-0000-4000-8000-00000000000")));
    ASSERT_TRUE(stamped.patch.contains(QStringLiteral("tasks")));
    EXPECT_FALSE(stamped.patch.contains(QStringLiteral("notes")));
    SyncState state = SyncState::fresh(QStringLiteral("dev"));
    state.tasksPushedThrough = kT1;
    const auto planned = SyncPass::plan(stamped.rows, state, kStamp, ids(QStringLiteral("q")), QStringLiteral("box"));
    EXPECT_EQ(kinds(planned.state.queue), (QStringList{"task:" + kB, "task:cccccccc-0000-4000-8000-000000000001", "checkin:dev"}));
    EXPECT_EQ(planned.state.queue.last().payload[QStringLiteral("note")], JSONValue("2 pending"));
    EXPECT_EQ(planned.state.queue.last().payload[QStringLiteral("deviceName")], JSONValue("box"));
    // Nothing changed: only the check-in, without a note.
    SyncState quiet = SyncState::fresh(QStringLiteral("dev"));
    quiet.tasksPushedThrough = kStamp;
    const auto idle = SyncPass::plan(stamped.rows, quiet, kStamp, ids(QStringLiteral("q")), QStringLiteral("box"));
    EXPECT_EQ(kinds(idle.state.queue), QStringList{"checkin:dev"});
    EXPECT_FALSE(idle.state.queue[0].payload.contains(QStringLiteral("note")));
}

TEST(SyncPass, NoteDeletionsBecomeTombstones) {
    SyncState state = SyncState::fresh(QStringLiteral("dev"));
    state.knownNoteIds = {kA, kB};
    state.notesPushedThrough = kStamp;
    SyncPass::Rows rows{{}, {row({{"id", kA}, {"title", "kept"}, {"updatedAt", kT1}})}};
    const auto planned = SyncPass::plan(rows, state, kStamp, ids(QStringLiteral("q")), QStringLiteral("box"));
    EXPECT_EQ(planned.state.knownNoteIds, QStringList{kA});
    EXPECT_EQ(planned.state.tombstoneNotes.value(kB), kStamp);
    // The server still has the deleted note with an older stamp: it stays deleted.
    SyncPass::Answers answers;
    answers.tasks = JSONValue::object({{"tasks", JSONArray()}, {"now", "N1"}});
    answers.notes = JSONValue::object({{"notes", JSONValue::array({JSONValue::object({{"id", kB}, {"title", "old"}, {"updatedAt", kT2}})})},
                                       {"now", "N2"}});
    const JSONObject store = storeWith({}, rows.notes);
    const auto f = SyncPass::finish(store, kStamp, ids(QStringLiteral("z")), planned, answers);
    EXPECT_FALSE(f.patch.contains(QStringLiteral("notes")));
    EXPECT_EQ(f.state.tombstoneNotes.value(kB), kStamp);
    EXPECT_EQ(f.state.notesSince, QStringLiteral("N2"));
    // A newer copy on the server brings it back and clears the tombstone.
    answers.notes = JSONValue::object({{"notes", JSONValue::array({JSONValue::object({{"id", kB}, {"title", "new"}, {"updatedAt", "2025-03-12T12:00:00.000Z"}})})}});
    const auto back = SyncPass::finish(store, kStamp, ids(QStringLiteral("z")), planned, answers);
    EXPECT_FALSE(back.state.tombstoneNotes.contains(kB));
    EXPECT_EQ(Sync::records(back.patch[QStringLiteral("notes")]).size(), 2);
    EXPECT_FALSE(back.state.notesSince);
}

TEST(SyncPass, AnEditMadeWhileAPassRunsIsPushedNextPass) {
    const JSONObject start = storeWith({row({{"id", kA}, {"title", "first"}, {"updatedAt", kT1}}),
                                        row({{"id", kB}, {"title", "other"}, {"updatedAt", kT1}})});
    const auto stamped = SyncPass::stampRows(start, kStamp, ids(QStringLiteral("n")));
    const auto planned = SyncPass::plan(stamped.rows, SyncState::fresh(QStringLiteral("dev")), kStamp, ids(QStringLiteral("q")), QStringLiteral("box"));
    SyncPass::Answers answers;
    answers.sent = planned.state.queue;
    answers.tasks = JSONValue::object({{"tasks", JSONArray()}});
    answers.notes = JSONValue::object({{"notes", JSONArray()}});
    // While the pushes were on the wire the user renamed A (stamped later) and B (stamped in
    // the same millisecond the pass read it).
    const JSONObject during = storeWith({row({{"id", kA}, {"title", "second"}, {"updatedAt", kT2}}),
                                         row({{"id", kB}, {"title", "renamed"}, {"updatedAt", kT1}})});
    const auto f = SyncPass::finish(during, kStamp, ids(QStringLiteral("z")), planned, answers);
    EXPECT_EQ(f.state.tasksPushedThrough, kT1) << "the cursor stays at what was pushed";
    ASSERT_EQ(kinds(f.state.queue), (QStringList{"task:" + kA, "task:" + kB}));
    EXPECT_EQ(f.state.queue[0].payload[QStringLiteral("title")], JSONValue("second"));
    EXPECT_EQ(f.state.queue[1].payload[QStringLiteral("title")], JSONValue("renamed"));
    EXPECT_FALSE(f.status.offline);
    EXPECT_EQ(f.status.pendingCount, 2);
    EXPECT_EQ(f.state.lastSuccessAt, kStamp);
    // The user's rows are written as they stand now.
    EXPECT_FALSE(f.patch.contains(QStringLiteral("tasks")));
}

TEST(SyncPass, PullsMergeAndErrorsKeepLocalData) {
    const JSONObject local = row({{"id", kA}, {"title", "mine"}, {"tags", JSONValue::array({"x"})}, {"updatedAt", kT1}});
    const JSONObject store = storeWith({local});
    const auto planned = SyncPass::plan(SyncPass::stampRows(store, kStamp, ids(QStringLiteral("n"))).rows,
                                        SyncState::fresh(QStringLiteral("dev")), kStamp, ids(QStringLiteral("q")), QStringLiteral("box"));
    SyncPass::Answers answers;
    answers.sent = planned.state.queue;
    answers.tasks = JSONValue::object({{"tasks", JSONValue::array({JSONValue::object({{"id", kA}, {"title", "theirs"}, {"status", "done"}, {"updatedAt", kT2}}),
                                                                  JSONValue::object({{"id", kB}, {"title", "SYNC E2E leak"}, {"updatedAt", kT2}}),
                                                                  5})},
                                       {"now", "N"}});
    answers.notes = JSONValue::object({{"notes", JSONArray()}});
    const auto f = SyncPass::finish(store, kStamp, ids(QStringLiteral("z")), planned, answers);
    const QList<JSONObject> tasks = Sync::records(f.patch[QStringLiteral("tasks")]);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0][QStringLiteral("title")], JSONValue("theirs"));
    EXPECT_EQ(tasks[0][QStringLiteral("state")], JSONValue("done"));
    EXPECT_EQ(tasks[0][QStringLiteral("tags")], JSONValue::array({"x"}));
    EXPECT_EQ(f.state.tasksSince, QStringLiteral("N"));
    EXPECT_TRUE(f.state.queue.isEmpty());

    // A refused push: nothing pulled, nothing of the user's rows touched, the item kept.
    SyncPass::Answers refused;
    refused.remaining = planned.state.queue;
    refused.error = QStringLiteral("POST /sync/tasks/push -> 503");
    const auto down = SyncPass::finish(store, kStamp, ids(QStringLiteral("z")), planned, refused);
    EXPECT_FALSE(down.patch.contains(QStringLiteral("tasks")));
    EXPECT_EQ(down.status, (SyncStatus{std::nullopt, 2, QStringLiteral("POST /sync/tasks/push -> 503"), true}));
    EXPECT_EQ(down.state.tasksPushedThrough, SyncState::epoch());
    EXPECT_EQ(kinds(down.state.queue), (QStringList{"task:" + kA, "checkin:dev"}));
    // A task pull answering null takes no rows and drops the since value; a missing notes key
    // is never written.
    SyncPass::Answers nullPull;
    nullPull.sent = planned.state.queue;
    nullPull.tasks = JSONValue();
    const auto empty = SyncPass::finish(JSONObject(), kStamp, ids(QStringLiteral("z")), planned, nullPull);
    EXPECT_FALSE(empty.state.tasksSince);
    EXPECT_FALSE(empty.patch.contains(QStringLiteral("notes")));
    EXPECT_FALSE(empty.patch.contains(QStringLiteral("tasks")));
}

TEST(SyncPass, LeakedRowsGoOnce) {
    qsizetype removed = -1;
    const JSONObject store = storeWith({row({{"title", "SYNC E2E x"}}), row({{"title", "mine"}})});
    const auto patch = SyncPass::leakedRowsPatch(store, kStamp, &removed);
    ASSERT_TRUE(patch);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(Sync::records((*patch)[QStringLiteral("tasks")]).size(), 1);
    EXPECT_EQ((*patch)[QStringLiteral("migrations")].members()[Sync::leakedRowsMigration], JSONValue(kStamp));
    const auto clean = SyncPass::leakedRowsPatch(storeWith({row({{"title", "mine"}})}), kStamp, &removed);
    EXPECT_EQ(removed, 0);
    EXPECT_FALSE(clean->contains(QStringLiteral("tasks")));
    JSONObject ran = store;
    ran.insert(QStringLiteral("migrations"), JSONValue::object({{Sync::leakedRowsMigration, kStamp}}));
    EXPECT_FALSE(SyncPass::leakedRowsPatch(ran, kStamp));
}
