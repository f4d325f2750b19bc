// Tasks, notes, runs and the check-in map to the sync server's records and back; records
// merge by id with the later stamp winning; leaked test rows are recognised.
#include "VetraCore/Sync/SeedRows.h"
#include "VetraCore/Sync/SyncRecords.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

JSONObject obj(std::initializer_list<std::pair<QString, JSONValue>> members) { return JSONValue::object(members).members(); }

QString counterId() {
    static int n = 0;
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(++n, 12, 10, QLatin1Char('0'));
}

} // namespace

TEST(SyncRecords, Stamps) {
    EXPECT_EQ(Sync::iso(0), QStringLiteral("1970-01-01T00:00:00.000Z"));
    EXPECT_EQ(Sync::iso(1.9), QStringLiteral("1970-01-01T00:00:00.001Z"));
    EXPECT_EQ(Sync::iso(-1), QStringLiteral("1969-12-31T23:59:59.999Z"));
    EXPECT_EQ(Sync::iso(1e300), QStringLiteral("1970-01-01T00:00:00.000Z"));
    EXPECT_EQ(Sync::normalizeISO(QStringLiteral("2024-05-01T12:00:00+02:00")), QStringLiteral("2024-05-01T10:00:00.000Z"));
    EXPECT_FALSE(Sync::normalizeISO(QStringLiteral("2024-05-01")));
    const QString upper = QStringLiteral("ABCDEF01-2345-4678-9ABC-DEF012345678");
    const auto s = Sync::stamp({obj({{"id", "17"}}), obj({{"id", upper}, {"updatedAt", "whenever"}}), obj({{"id", upper}, {"updatedAt", 5}})},
                               QStringLiteral("2025-01-01T00:00:00.000Z"), counterId);
    EXPECT_TRUE(s.changed);
    EXPECT_TRUE(Sync::recordKey(s.records[0]).startsWith(QStringLiteral("00000000-")));
    EXPECT_EQ(Sync::recordKey(s.records[1]), upper);
    EXPECT_EQ(Sync::updatedAt(s.records[1]), QStringLiteral("whenever"));
    EXPECT_EQ(Sync::updatedAt(s.records[2]), QStringLiteral("2025-01-01T00:00:00.000Z"));
    EXPECT_FALSE(Sync::stamp({obj({{"id", upper}, {"updatedAt", "x"}})}, {}, counterId).changed);
    EXPECT_FALSE(Sync::stamp({}, {}, counterId).changed);
    // Given a key, a record that had a text id keeps it there; one without an id has none to keep.
    const auto kept = Sync::stamp({obj({{"id", "welcome-1"}}), obj({}), obj({{"id", upper}})}, {}, counterId, "formerId");
    EXPECT_EQ(kept.records[0].value("formerId"), JSONValue("welcome-1"));
    EXPECT_FALSE(kept.records[1].contains("formerId"));
    EXPECT_FALSE(kept.records[2].contains("formerId"));
    EXPECT_FALSE(s.records[0].contains("formerId")) << "only when asked";
    EXPECT_EQ(Sync::recordKey(obj({{"id", 5}})), QStringLiteral("5"));
    EXPECT_EQ(Sync::recordKey(obj({})), QString());
}

TEST(SyncRecords, TasksOut) {
    EXPECT_EQ(Sync::taskToApi({}), obj({{"id", nullptr}, {"title", nullptr}, {"status", "todo"}, {"priority", 0}}));
    const JSONObject task = obj({{"id", "t"}, {"title", "Call"}, {"state", "queued"}, {"priority", "high"}, {"source", 3},
                                 {"note", "n"}, {"dueAt", "2024-05-01T12:00:00+02:00"}, {"updatedAt", "x"}, {"tags", JSONArray()}});
    EXPECT_EQ(Sync::taskToApi(task), obj({{"id", "t"}, {"title", "Call"}, {"status", "doing"}, {"priority", 3}, {"source", 3},
                                          {"note", "n"}, {"dueAt", "2024-05-01T10:00:00.000Z"}}));
    struct Case {
        JSONValue state;
        const char* status;
    } cases[] = {{"new", "todo"}, {"done", "done"}, {"gone", "dropped"}, {"weird", "todo"}, {4, "todo"}};
    for (const auto& c : cases)
        EXPECT_EQ(Sync::taskToApi(obj({{"state", c.state}}))[QStringLiteral("status")], JSONValue(c.status));
    EXPECT_FALSE(Sync::taskToApi(obj({{"dueAt", "2024-05-01"}})).contains(QStringLiteral("dueAt")));
}

TEST(SyncRecords, TasksIn) {
    const JSONObject prev = obj({{"id", "t"}, {"source", "Voice"}, {"note", "mine"}, {"priority", "low"}, {"repeat", "daily"},
                                 {"updatedAt", "2024-01-01T00:00:00.000Z"}, {"dueAt", "2024-02-01T00:00:00.000Z"}});
    const JSONObject in = Sync::apiToTask(obj({{"id", "t"}, {"title", "T"}, {"status", "doing"}}), prev);
    EXPECT_EQ(in[QStringLiteral("source")], JSONValue("Voice"));
    EXPECT_EQ(in[QStringLiteral("note")], JSONValue(""));
    EXPECT_EQ(in[QStringLiteral("state")], JSONValue("queued"));
    EXPECT_EQ(in[QStringLiteral("priority")], JSONValue("low"));
    EXPECT_EQ(in[QStringLiteral("repeat")], JSONValue("daily"));
    EXPECT_EQ(in[QStringLiteral("dueAt")], JSONValue("2024-02-01T00:00:00.000Z"));
    EXPECT_EQ(Sync::apiToTask(obj({{"id", "t"}}), std::nullopt)[QStringLiteral("source")], JSONValue("Web"));
    EXPECT_EQ(Sync::apiToTask(obj({{"status", "inbox"}}), std::nullopt)[QStringLiteral("state")], JSONValue("new"));
    EXPECT_TRUE(Sync::apiToTask(obj({{"priority", 2.5}}), prev)[QStringLiteral("priority")].isNull());
    EXPECT_EQ(Sync::apiToTask(obj({{"priority", "high"}}), prev)[QStringLiteral("priority")], JSONValue("low"));
    EXPECT_EQ(Sync::apiToTask(obj({{"priority", 2}}), prev)[QStringLiteral("priority")], JSONValue("med"));
    EXPECT_EQ(Sync::apiToTask(obj({{"updatedAt", 0}}), prev)[QStringLiteral("updatedAt")], JSONValue("1970-01-01T00:00:00.000Z"));
    EXPECT_TRUE(Sync::apiToTask(obj({{"dueAt", "2024-05-01"}}), prev)[QStringLiteral("dueAt")].isNull());
    const JSONObject meta = Sync::apiToTask(obj({{"metadata", JSONValue::object({{"source", "Gmail"}, {"note", "n"}})}}), prev);
    EXPECT_EQ(meta[QStringLiteral("source")], JSONValue("Gmail"));
    EXPECT_EQ(meta[QStringLiteral("note")], JSONValue("n"));
}

TEST(SyncRecords, NotesRunsAndCheckIns) {
    EXPECT_EQ(Sync::noteToApi(obj({{"id", "n"}, {"title", "T"}, {"by", "me"}})),
              obj({{"id", "n"}, {"title", "T"}, {"body", ""}, {"tags", JSONArray()}}));
    EXPECT_EQ(Sync::apiToNote(obj({{"id", "n"}, {"title", "T"}, {"body", "B"}, {"obsidianPath", "x.md"}, {"tags", JSONArray()}})),
              obj({{"id", "n"}, {"title", "T"}, {"body", "B"}, {"by", "Web"}, {"when", "from the dashboard"}, {"saved", true},
                   {"updatedAt", nullptr}}));
    EXPECT_EQ(Sync::apiToNote(obj({{"obsidianPath", ""}}))[QStringLiteral("saved")], JSONValue(false));
    const JSONObject failed = Sync::runDoneToApi(QString(), QStringLiteral("codex"), QStringLiteral("r1"), true, {}, 0.004, {});
    EXPECT_EQ(failed, obj({{"id", "local_run_r1"}, {"task", "Local run"}, {"tier", "light"}, {"model", "codex-cli"},
                           {"provider", "anthropic"}, {"status", "failed"}, {"costCents", 0}, {"inputTokens", 0},
                           {"outputTokens", 0}, {"error", "error"}}));
    const JSONObject ok = Sync::runDoneToApi(QString(250, QLatin1Char('x')), QStringLiteral("claude"), QStringLiteral("r2"), false,
                                             QStringLiteral("done"), 0.005, 42);
    EXPECT_EQ(ok[QStringLiteral("costCents")], JSONValue(1));
    EXPECT_EQ(ok[QStringLiteral("task")].string()->size(), 200);
    EXPECT_EQ(ok[QStringLiteral("result")], JSONValue("done"));
    EXPECT_FALSE(ok.contains(QStringLiteral("error")));
    EXPECT_EQ(ok[QStringLiteral("model")], JSONValue("claude-code"));
    EXPECT_FALSE(Sync::checkIn(QStringLiteral("d"), QStringLiteral("box"), 0).contains(QStringLiteral("note")));
    EXPECT_EQ(Sync::checkIn(QStringLiteral("d"), QStringLiteral("box"), 3)[QStringLiteral("note")], JSONValue("3 pending"));
}

TEST(SyncRecords, Merging) {
    const JSONObject local = obj({{"id", "a"}, {"updatedAt", "2024-01-02T00:00:00.000Z"}, {"v", "local"}});
    const JSONObject same = obj({{"id", "a"}, {"updatedAt", "2024-01-02T00:00:00.000Z"}, {"v", "remote"}});
    const JSONObject later = obj({{"id", "a"}, {"updatedAt", "2024-01-03T00:00:00.000Z"}, {"v", "remote"}});
    const JSONObject unstamped = obj({{"id", "a"}, {"v", "remote"}});
    const JSONObject other = obj({{"id", "b"}, {"updatedAt", "2000-01-01T00:00:00.000Z"}});
    EXPECT_EQ(Sync::mergeById({local}, {same}), QList<JSONObject>{local});
    EXPECT_EQ(Sync::mergeById({local}, {later}), QList<JSONObject>{later});
    EXPECT_EQ(Sync::mergeById({local}, {unstamped}), QList<JSONObject>{local});
    EXPECT_EQ(Sync::mergeById({local}, {other, other}), (QList<JSONObject>{local, other, other}));
    EXPECT_EQ(Sync::reconcile(std::nullopt, same), same);
    EXPECT_EQ(Sync::reconcile(local, same), local);
    EXPECT_EQ(Sync::reconcile(local, later), later);
    const auto t = Sync::applyTombstones(
        {obj({{"id", "gone"}, {"updatedAt", "T1"}}), obj({{"id", "back"}, {"updatedAt", "T3"}}), obj({{"id", "old"}, {"updatedAt", "T0"}}),
         obj({{"id", "open"}, {"updatedAt", "T0"}})},
        {{QStringLiteral("gone"), QStringLiteral("T1")}, {QStringLiteral("back"), QStringLiteral("T2")},
         {QStringLiteral("old"), QStringLiteral("T2")}, {QStringLiteral("open"), QString()}});
    QStringList kept;
    for (const auto& n : t.kept) kept << Sync::recordKey(n);
    EXPECT_EQ(kept, (QStringList{"back", "open"}));
    EXPECT_EQ(t.cleared, QStringList{"back"});
}

TEST(SeedRows, LeakedRows) {
    EXPECT_TRUE(SeedRows::isWebSeedRow(QStringLiteral("Reply about the Kore Systems PO"), QStringLiteral("Gmail"),
                                       QStringLiteral("Two threads since Thursday")));
    EXPECT_FALSE(SeedRows::isWebSeedRow(QStringLiteral("Reply about the Kore Systems PO"), QStringLiteral("Mail"),
                                        QStringLiteral("Two threads since Thursday")));
    EXPECT_FALSE(SeedRows::isWebSeedRow(QStringLiteral("Reply about the Kore Systems PO"), QStringLiteral("Gmail"), QString()));
    EXPECT_FALSE(SeedRows::isWebSeedRow(QStringLiteral("Reply about the Kore  Systems PO"), QStringLiteral("Gmail"),
                                        QStringLiteral("Two threads since Thursday")));
    struct Case {
        std::optional<QString> title;
        bool test;
    } cases[] = {{QStringLiteral("SYNC E2E"), true},          {QStringLiteral("SYNC E2E task 4"), true},
                 {QStringLiteral("  SYNC E2E-2"), true},      {QStringLiteral("\nSYNC E2E"), true},
                 {QStringLiteral("SYNC E2Ex"), false},        {QStringLiteral("SYNC E2E2"), false},
                 {QStringLiteral("sync e2e"), false},         {std::nullopt, false}};
    for (const auto& c : cases) EXPECT_EQ(SeedRows::isSyncTestRow(c.title), c.test) << c.title.value_or(QStringLiteral("(none)")).toStdString();
    EXPECT_FALSE(SeedRows::isLeakedRow(obj({})));
    EXPECT_FALSE(SeedRows::isLeakedRow(obj({{"title", 5}})));
    const auto cleaned = Sync::removeLeakedTasks({obj({{"title", "a"}}), obj({{"title", "SYNC E2E 1"}}), obj({{"title", "b"}})});
    EXPECT_EQ(cleaned.removed, 1);
    EXPECT_EQ(cleaned.tasks, (QList<JSONObject>{obj({{"title", "a"}}), obj({{"title", "b"}})}));
}
