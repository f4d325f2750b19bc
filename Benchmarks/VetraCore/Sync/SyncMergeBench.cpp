// The two store steps of a sync pass over a large store of 2,000 tasks and 500 notes, each
// run on the sync queue, off the main thread, inside the store's update: the first (rows
// stamped, changes queued, deletions noted) and the last (the server's answer of as many
// records mapped and merged by id, rows edited meanwhile queued again, the patch built).
// Target: merging 2,000 tasks and 500 notes under 20 ms.
#include "VetraCore/Sync/SyncPass.h"

#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

QString id(const char* kind, int i) { return QStringLiteral("%1-0000-4000-8000-%2").arg(QString::fromLatin1(kind)).arg(i, 12, 10, QLatin1Char('0')); }

struct BigStore {
    JSONObject store;
    SyncPass::Planned planned;
    SyncPass::Answers answers;
};

BigStore makeStore() {
    BigStore b;
    QList<JSONObject> tasks, notes;
    JSONArray serverTasks, serverNotes;
    for (int i = 0; i < 2000; ++i) {
        tasks.append(JSONValue::object({{"id", id("aaaaaaaa", i)}, {"title", QStringLiteral("Task %1").arg(i)}, {"state", "new"},
                                        {"priority", "med"}, {"source", "Typed"}, {"note", ""},
                                        {"updatedAt", "2025-03-12T10:00:00.000Z"}, {"tags", JSONValue::array({"work"})}})
                         .members());
        serverTasks.append(JSONValue::object({{"id", id("aaaaaaaa", i)}, {"title", QStringLiteral("Task %1 (web)").arg(i)},
                                              {"status", i % 2 ? "doing" : "todo"}, {"priority", 2},
                                              {"updatedAt", i % 2 ? "2025-03-12T11:00:00.000Z" : "2025-03-12T09:00:00.000Z"},
                                              {"metadata", JSONValue::object({{"source", "Web"}, {"note", "n"}})}}));
    }
    for (int i = 0; i < 500; ++i) {
        notes.append(JSONValue::object({{"id", id("bbbbbbbb", i)}, {"title", QStringLiteral("Note %1").arg(i)},
                                        {"body", QString(400, QLatin1Char('x'))}, {"by", "me"}, {"when", "today"},
                                        {"saved", false}, {"updatedAt", "2025-03-12T10:00:00.000Z"}})
                         .members());
        serverNotes.append(JSONValue::object({{"id", id("bbbbbbbb", i)}, {"title", QStringLiteral("Note %1").arg(i)},
                                              {"body", QString(400, QLatin1Char('y'))},
                                              {"updatedAt", i % 3 ? "2025-03-12T11:00:00.000Z" : "2025-03-12T09:00:00.000Z"}}));
    }
    b.store.insert(QStringLiteral("tasks"), Sync::toArray(tasks));
    b.store.insert(QStringLiteral("notes"), Sync::toArray(notes));
    const QString stamp = QStringLiteral("2025-03-12T12:00:00.000Z");
    int n = 0;
    const auto newId = [&n] { return id("cccccccc", ++n); };
    b.planned = SyncPass::plan(SyncPass::stampRows(b.store, stamp, newId).rows, SyncState::fresh(QStringLiteral("device")), stamp,
                               newId, QStringLiteral("box"));
    b.answers.sent = b.planned.state.queue;
    b.answers.tasks = JSONValue::object({{"tasks", serverTasks}, {"now", "2025-03-12T12:00:01.000Z"}});
    b.answers.notes = JSONValue::object({{"notes", serverNotes}, {"now", "2025-03-12T12:00:02.000Z"}});
    return b;
}

void BM_FinishAPassOf2000TasksAnd500Notes(benchmark::State& state) {
    const BigStore b = makeStore();
    const QString stamp = QStringLiteral("2025-03-12T12:00:00.000Z");
    int n = 0;
    const std::function<QString()> newId = [&n] { return id("dddddddd", ++n); };
    for (auto _ : state) {
        const SyncPass::Finished f = SyncPass::finish(b.store, stamp, newId, b.planned, b.answers);
        benchmark::DoNotOptimize(f);
    }
}

// The merge alone: 2,000 pulled tasks and 500 pulled notes, already mapped, merged by id into
// as many local rows.
void BM_MergeById2000TasksAnd500Notes(benchmark::State& state) {
    const BigStore b = makeStore();
    QList<JSONObject> pulledTasks, pulledNotes;
    for (const JSONObject& r : Sync::records((*b.answers.tasks)[QStringLiteral("tasks")])) pulledTasks.append(Sync::apiToTask(r, std::nullopt));
    for (const JSONObject& r : Sync::records((*b.answers.notes)[QStringLiteral("notes")])) pulledNotes.append(Sync::apiToNote(r));
    const QList<JSONObject> tasks = b.planned.rows.tasks, notes = b.planned.rows.notes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sync::mergeById(tasks, pulledTasks));
        benchmark::DoNotOptimize(Sync::mergeById(notes, pulledNotes));
    }
}

void BM_BeginAPassOf2000TasksAnd500Notes(benchmark::State& state) {
    const BigStore b = makeStore();
    const QString stamp = QStringLiteral("2025-03-12T12:00:00.000Z");
    int n = 0;
    const std::function<QString()> newId = [&n] { return id("eeeeeeee", ++n); };
    for (auto _ : state) {
        const SyncPass::Stamped stamped = SyncPass::stampRows(b.store, stamp, newId);
        benchmark::DoNotOptimize(SyncPass::plan(stamped.rows, SyncState::fresh(QStringLiteral("device")), stamp, newId,
                                                QStringLiteral("box")));
    }
}

} // namespace

BENCHMARK(BM_MergeById2000TasksAnd500Notes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeginAPassOf2000TasksAnd500Notes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishAPassOf2000TasksAnd500Notes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
