// The sync service against a fake sync server on 127.0.0.1: pushes, pulls, a conflict, an
// edit made while a pass runs, server errors that keep every local row, and the retries.
#include "VetraNative/Sync/SyncService.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include "Support/EventLoop.h"
#include "Support/LocalHTTP.h"
#include "Support/TempDir.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace vetra;
using test::LocalHTTP;

namespace {

const QString kTaskA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString kTaskB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString kNoteN = QStringLiteral("cccccccc-0000-4000-8000-000000000003");

JSONObject record(std::initializer_list<std::pair<QString, JSONValue>> members) { return JSONValue::object(members).members(); }

struct SyncRig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    LocalHTTP server;
    NetworkHTTP http;
    double now = 1'741'780'800'000; // 2025-03-12T12:00:00Z
    std::shared_ptr<std::atomic<int>> ids = std::make_shared<std::atomic<int>>(0);
    JSONArray pulledTasks;
    JSONArray pulledNotes;
    int failPath = 0; // a push to this many-th request answers 500 (0: none)
    QByteArray failWhere;
    int pushDelayMs = 0;
    std::unique_ptr<SyncService> sync;

    SyncRig() {
        server.answer = [this](const LocalHTTP::Seen& s) {
            if (!failWhere.isEmpty() && s.path.startsWith(failWhere)) return LocalHTTP::Reply{500, "{}"};
            if (s.path.startsWith("/sync/tasks/pull"))
                return LocalHTTP::Reply{200, *JSONValue::object({{"tasks", pulledTasks}, {"now", "2025-03-12T12:00:01.000Z"}}).write()};
            if (s.path.startsWith("/sync/notes/pull"))
                return LocalHTTP::Reply{200, *JSONValue::object({{"notes", pulledNotes}, {"now", "2025-03-12T12:00:02.000Z"}}).write()};
            LocalHTTP::Reply r{200, "{}"};
            r.delayMs = s.path.startsWith("/sync/tasks/push") ? pushDelayMs : 0;
            return r;
        };
    }
    SyncService& make() {
        SyncService::Deps d;
        d.store = &store;
        d.http = &http;
        d.apiURL = server.url() + QStringLiteral("///");
        d.now = [this] { return now; };
        d.newId = [ids = ids] { return QStringLiteral("dddddddd-0000-4000-8000-%1").arg(++*ids, 12, 10, QLatin1Char('0')); };
        d.host = QStringLiteral("test-box");
        d.debounceMs = 50;
        d.retryMs = {60, 120, 180};
        sync = std::make_unique<SyncService>(std::move(d));
        return *sync;
    }
    SyncStatus syncNow() {
        std::optional<SyncStatus> out;
        [](SyncService* s, std::optional<SyncStatus>* out) -> QCoro::Task<> { *out = co_await s->syncNow(); }(sync.get(), &out);
        EXPECT_TRUE(test::waitFor([&] { return out.has_value(); }));
        return out.value_or(SyncStatus{});
    }
    QList<JSONObject> rows(const char* key) { return Sync::records(store.value(QString::fromUtf8(key))); }
    QList<JSONObject> pushed(const QByteArray& path, const char* member) {
        QList<JSONObject> out;
        for (const auto& s : server.seen)
            if (s.path == path) out += Sync::records((*JSONValue::parse(s.body))[QString::fromUtf8(member)]);
        return out;
    }
    JSONObject task(const QString& id) {
        for (const auto& t : rows("tasks"))
            if (Sync::recordKey(t) == id) return t;
        return {};
    }
};

} // namespace

TEST(SyncService, PushesPullsAndMergesAConflict) {
    SyncRig rig;
    rig.store.write({{QStringLiteral("tasks"),
                      Sync::toArray({record({{"id", kTaskA}, {"title", "Mine is newer"}, {"state", "new"}, {"updatedAt", "2025-03-12T11:00:00.000Z"}}),
                                     record({{"id", kTaskB}, {"title", "Theirs is newer"}, {"state", "new"}, {"updatedAt", "2025-03-12T09:00:00.000Z"}})})},
                     {QStringLiteral("notes"), Sync::toArray({record({{"id", kNoteN}, {"title", "Note"}, {"body", "b"}, {"updatedAt", "2025-03-12T10:00:00.000Z"}})})}});
    rig.pulledTasks = {JSONValue::object({{"id", kTaskA}, {"title", "Server old"}, {"status", "done"}, {"updatedAt", "2025-03-12T10:00:00.000Z"}}),
                       JSONValue::object({{"id", kTaskB}, {"title", "Server new"}, {"status", "doing"}, {"updatedAt", "2025-03-12T10:30:00.000Z"}}),
                       JSONValue::object({{"id", "eeeeeeee-0000-4000-8000-000000000009"}, {"title", "From the web"}, {"status", "todo"},
                                          {"updatedAt", "2025-03-12T10:40:00.000Z"}})};
    auto& sync = rig.make();
    EXPECT_EQ(rig.syncNow(), sync.status()) << "before start it answers from the store";
    EXPECT_TRUE(rig.server.seen.isEmpty());
    sync.start();
    const SyncStatus s = rig.syncNow();
    EXPECT_FALSE(s.offline);
    EXPECT_EQ(s.pendingCount, 0);
    EXPECT_EQ(s.lastSuccessAt, QStringLiteral("2025-03-12T12:00:00.000Z"));
    QList<QByteArray> paths = rig.server.paths();
    paths.removeAll("GET /sync/tasks/pull?since=2025-03-12T12%3A00%3A01.000Z");
    EXPECT_EQ(paths.mid(0, 6), (QList<QByteArray>{"POST /sync/tasks/push", "POST /sync/tasks/push", "POST /sync/notes/push",
                                                  "POST /sync/check-in", "GET /sync/tasks/pull", "GET /sync/notes/pull"}));
    const JSONValue checkIn = *JSONValue::parse(rig.server.seen[3].body);
    EXPECT_EQ(checkIn[QStringLiteral("note")], JSONValue("3 pending"));
    EXPECT_EQ(checkIn[QStringLiteral("deviceName")], JSONValue("test-box"));
    EXPECT_EQ(rig.server.seen[0].headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(rig.task(kTaskA)[QStringLiteral("title")], JSONValue("Mine is newer"));
    EXPECT_EQ(rig.task(kTaskB)[QStringLiteral("title")], JSONValue("Server new"));
    EXPECT_EQ(rig.task(kTaskB)[QStringLiteral("state")], JSONValue("queued"));
    EXPECT_EQ(rig.rows("tasks").size(), 3);
    const SyncState state = SyncState::from(rig.store.value(SyncState::storeKey()), [] { return QString(); });
    EXPECT_EQ(state.tasksSince, QStringLiteral("2025-03-12T12:00:01.000Z"));
    EXPECT_EQ(state.tasksPushedThrough, QStringLiteral("2025-03-12T11:00:00.000Z"));
    // The next pass carries the cursor as its since value.
    rig.server.seen.clear();
    rig.syncNow();
    EXPECT_TRUE(rig.server.paths().contains("GET /sync/tasks/pull?since=2025-03-12T12%3A00%3A01.000Z"));
}

TEST(SyncService, AnEditMadeMidPassIsPushedNextPass) {
    SyncRig rig;
    rig.store.write({{QStringLiteral("tasks"),
                      Sync::toArray({record({{"id", kTaskA}, {"title", "first"}, {"state", "new"}, {"updatedAt", "2025-03-12T11:00:00.000Z"}})})}});
    auto& sync = rig.make();
    sync.start();
    rig.pushDelayMs = 400;
    // While the push is on the wire, the task store writes the user's rename.
    ASSERT_TRUE(test::waitFor([&] { return rig.server.seen.size() >= 1; }));
    rig.store.update(QStringLiteral("tasks"), [](const std::optional<JSONValue>&) -> std::optional<JSONValue> {
        return JSONValue(Sync::toArray({record({{"id", kTaskA}, {"title", "second"}, {"state", "new"}, {"updatedAt", "2025-03-12T11:00:00.500Z"}})}));
    });
    ASSERT_TRUE(test::waitFor([&] {
        const auto titles = rig.pushed("/sync/tasks/push", "tasks");
        return !sync.running() && titles.size() >= 2;
    }));
    const auto pushes = rig.pushed("/sync/tasks/push", "tasks");
    EXPECT_EQ(pushes.first()[QStringLiteral("title")], JSONValue("first"));
    EXPECT_EQ(pushes.last()[QStringLiteral("title")], JSONValue("second"));
    EXPECT_EQ(rig.task(kTaskA)[QStringLiteral("title")], JSONValue("second")) << "the user's edit stays";
    ASSERT_TRUE(test::waitFor([&] { return !sync.running() && sync.status().pendingCount == 0; }));
}

TEST(SyncService, ServerErrorsKeepLocalDataAndRetry) {
    SyncRig rig;
    const JSONArray tasks = Sync::toArray({record({{"id", kTaskA}, {"title", "Keep me"}, {"state", "new"}, {"updatedAt", "2025-03-12T11:00:00.000Z"}})});
    rig.store.write({{QStringLiteral("tasks"), tasks}});
    rig.failWhere = "/sync/tasks/push";
    auto& sync = rig.make();
    std::optional<SyncStatus> heard;
    const Subscription sub = sync.onStatus([&](const SyncStatus& s) { heard = s; });
    sync.start();
    const SyncStatus down = rig.syncNow();
    EXPECT_TRUE(down.offline);
    EXPECT_EQ(down.lastError, QStringLiteral("POST /sync/tasks/push -> 500"));
    EXPECT_EQ(down.pendingCount, 2);
    EXPECT_EQ(heard, down);
    EXPECT_EQ(rig.store.value(QStringLiteral("tasks")), JSONValue(tasks));
    EXPECT_FALSE(rig.server.paths().contains("GET /sync/tasks/pull"));
    // The ladder: three retries, then none until a pass ends online.
    ASSERT_TRUE(test::waitFor([&] { return sync.passes() >= 5 && !sync.running(); }));
    test::turnTheLoop();
    EXPECT_FALSE(sync.retryArmedMs());
    EXPECT_EQ(sync.passes(), 5);
    rig.failWhere.clear();
    const SyncStatus up = rig.syncNow();
    EXPECT_FALSE(up.offline);
    EXPECT_EQ(up.pendingCount, 0);
    EXPECT_EQ(rig.pushed("/sync/tasks/push", "tasks").last()[QStringLiteral("title")], JSONValue("Keep me"));
    // A failing note pull keeps the tasks pulled and arms no retry (nothing pending).
    rig.failWhere = "/sync/notes/pull";
    const SyncStatus pull = rig.syncNow();
    EXPECT_TRUE(pull.offline);
    EXPECT_EQ(pull.pendingCount, 0);
    EXPECT_FALSE(sync.retryArmedMs());
}

TEST(SyncService, OwnWritesDoNotTriggerAndOutsideWritesDebounce) {
    SyncRig rig;
    rig.store.write({{QStringLiteral("tasks"), Sync::toArray({record({{"title", "SYNC E2E leftover"}}), record({{"title", "unstamped"}})})}});
    auto& sync = rig.make();
    sync.start();
    ASSERT_TRUE(test::waitFor([&] { return sync.passes() == 1 && !sync.running(); }));
    EXPECT_EQ(rig.rows("tasks").size(), 1) << "leaked rows go once";
    EXPECT_TRUE(Sync::updatedAt(rig.rows("tasks")[0]).startsWith(QStringLiteral("2025-")));
    test::turnTheLoop();
    EXPECT_EQ(sync.passes(), 1) << "the pass's own writes start nothing";
    for (int i = 0; i < 20; ++i) rig.store.write({{QStringLiteral("notes"), JSONArray()}});
    rig.store.write({{QStringLiteral("weather.city"), "Berlin"}});
    ASSERT_TRUE(test::waitFor([&] { return sync.passes() == 2 && !sync.running(); }));
    test::turnTheLoop();
    EXPECT_EQ(sync.passes(), 2) << "a burst gives one pass";
    rig.now += 10'000;
    sync.panelOpened();
    test::turnTheLoop();
    EXPECT_EQ(sync.passes(), 2);
    rig.now += 30'000;
    sync.panelOpened();
    ASSERT_TRUE(test::waitFor([&] { return sync.passes() == 3 && !sync.running(); }));
    sync.runFinished(QStringLiteral("r1"), QStringLiteral("Fix the build"), QStringLiteral("codex"), false, QStringLiteral("ok"), 0.12, 900);
    ASSERT_TRUE(test::waitFor([&] { return rig.server.paths().contains("POST /sync/runs/push") && !sync.running(); }));
    EXPECT_EQ(rig.pushed("/sync/runs/push", "runs").first()[QStringLiteral("costCents")], JSONValue(12));
}

TEST(SyncService, AddressesThatAreSafeToUse) {
    struct Case {
        std::optional<QString> env, setting;
        std::optional<QString> address;
    } cases[] = {
        {QStringLiteral("https://sync.example.com///"), {}, QStringLiteral("https://sync.example.com")},
        {QStringLiteral("http://127.0.0.1:4317/"), {}, QStringLiteral("http://127.0.0.1:4317")},
        {QStringLiteral("http://localhost:4317"), {}, QStringLiteral("http://localhost:4317")},
        {QStringLiteral("http://[::1]:4317"), {}, QStringLiteral("http://[::1]:4317")},
        {QStringLiteral("http://sync.example.com"), {}, std::nullopt},
        {QStringLiteral("file:///etc/passwd"), {}, std::nullopt},
        {QStringLiteral("https://user:pw@sync.example.com"), {}, std::nullopt},
        {QStringLiteral(" \t "), QStringLiteral("https://from.setting"), QStringLiteral("https://from.setting")},
        {{}, {}, std::nullopt},
        {QStringLiteral("https://env.wins"), QStringLiteral("https://from.setting"), QStringLiteral("https://env.wins")},
    };
    for (const auto& c : cases) EXPECT_EQ(SyncService::address(c.env, c.setting), c.address) << c.env.value_or(QStringLiteral("-")).toStdString();
}

// Plain http goes only to this computer: the whole of 127.0.0.0/8, IPv6's loopback in any of
// its spellings, and an IPv4 loopback address mapped into IPv6; nothing next to them.
TEST(SyncService, PlainHttpOnlyToALoopbackAddress) {
    const struct {
        const char* address;
        bool taken;
    } cases[] = {
        {"http://127.255.255.254:4317", true},
        {"http://127.1:4317", true}, // the address parser writes it out as 127.0.0.1
        {"http://LOCALHOST:4317", true},
        {"http://[0:0:0:0:0:0:0:1]:4317", true},
        {"http://[::0.0.0.1]:4317", true},
        {"http://[::ffff:127.0.0.1]:4317", true},
        {"http://[::ffff:7f00:2]:4317", true},
        {"http://[::1%25lo]:4317", true},
        {"http://128.0.0.1:4317", false},
        {"http://126.255.255.255:4317", false},
        {"http://0.0.0.0:4317", false},
        {"http://[::]:4317", false},
        {"http://[::2]:4317", false},
        {"http://[::127.0.0.1]:4317", false}, // IPv4-compatible, not mapped
        {"http://[::ffff:10.0.0.1]:4317", false},
        {"http://[fe80::1]:4317", false},
        {"http://localhost.:4317", false},
        {"http://localhost.example.com:4317", false},
        {"http://127.0.0.1.example.com:4317", false},
        {"http://1.2.3.4.5:4317", false},
    };
    for (const auto& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(SyncService::address(address, {}), c.taken ? std::optional<QString>(address) : std::nullopt)
            << c.address;
    }
}

// What is synced lives in the store its builder hands it: a sync built without one stops at
// once rather than reading and writing the app's own file.
TEST(SyncServiceDeath, ABuildWithoutAStoreIsRefused) {
    EXPECT_DEATH({ SyncService sync(SyncService::Deps{}); }, "SyncService: built without a store");
}
