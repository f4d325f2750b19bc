#include "VetraNative/Day/TaskStore.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Day/SchedulerService.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

struct StoreRig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    int ids = 0;
    std::unique_ptr<TaskStore> tasks;

    void make() {
        TaskStore::Deps d;
        d.store = &store;
        d.now = [] { return 1'800'000'000'000.0; };
        d.cal = [] { return LocalCal(QByteArrayLiteral("Europe/Berlin")); };
        d.newId = [this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++ids, 12, 10, QChar('0')); };
        tasks = std::make_unique<TaskStore>(std::move(d));
    }
    QList<TodayTask> stored() { return TaskModel::fromJSON(store.value(QStringLiteral("tasks")).value_or(JSONValue())); }
};

const QString kUuid = QStringLiteral("11111111-2222-4333-8444-555555555555");

} // namespace

TEST(TaskStore, FirstStartWritesNothing) {
    StoreRig rig;
    rig.make();
    rig.tasks->start();
    EXPECT_TRUE(rig.tasks->tasks().isEmpty());
    EXPECT_EQ(rig.tasks->version(), 0);
    EXPECT_FALSE(rig.store.value(QStringLiteral("tasks")));
}

TEST(TaskStore, StartRepairsIdsAndWritesBack) {
    StoreRig rig;
    rig.store.write({{QStringLiteral("tasks"), JSONValue::parse(QByteArray(R"([{"id":"x","title":"a","state":"new"}])")).value()}});
    rig.make();
    rig.tasks->start();
    ASSERT_EQ(rig.stored().size(), 1);
    EXPECT_TRUE(TaskModel::isUuid(rig.stored()[0].id()));
    EXPECT_EQ(rig.tasks->version(), 1);
}

// Another writer drops the "id" of a record: the merge gives it one and keeps it, so the
// list written back still holds the user's task.
TEST(TaskStore, OutsideWritesMergeAndNothingIsLost) {
    StoreRig rig;
    rig.make();
    rig.tasks->start();
    ASSERT_FALSE(rig.tasks->addTask(QStringLiteral("call mum tomorrow")).has_value());
    EXPECT_EQ(rig.tasks->addTask(QStringLiteral("   ")), "No task title given.");
    ASSERT_EQ(rig.tasks->tasks().size(), 1);
    EXPECT_EQ(rig.tasks->tasks()[0].title(), "call mum");
    EXPECT_TRUE(rig.stored()[0].read());
    const qint64 v = rig.tasks->version();

    // Its own write merges to nothing.
    test::turnTheLoop();
    EXPECT_EQ(rig.tasks->version(), v);

    // An outside writer adds a record and loses the id of another.
    JSONArray list;
    list.append(JSONValue(rig.tasks->tasks()[0].raw()));
    list.append(JSONValue::parse(QByteArray(R"({"title":"no id","state":"new","updatedAt":"2030-01-01T00:00:00.000Z"})")).value());
    list.append(JSONValue::parse(QByteArray(R"({"id":")") + kUuid.toUtf8() + R"(","title":"theirs","state":"new"})").value());
    rig.store.write({{QStringLiteral("tasks"), JSONValue(list)}});
    ASSERT_TRUE(test::waitFor([&] { return rig.tasks->tasks().size() == 3; }));
    QStringList titles;
    for (const auto& t : rig.stored()) titles << t.title();
    EXPECT_EQ(titles, (QStringList{"call mum", "no id", "theirs"}));
    for (const auto& t : rig.stored()) EXPECT_TRUE(TaskModel::isUuid(t.id())) << t.title().toStdString();
    EXPECT_EQ(rig.tasks->openTaskTitles(), (QStringList{"call mum", "no id", "theirs"}));
}

// The day's stores keep what they hold in the store their builder hands them: one built without
// is a programming error that stops at once, never a quiet write to the app's own file.
TEST(TaskStoreDeath, TheDaysStoresRefuseToBeBuiltWithoutAStore) {
    EXPECT_DEATH({ TaskStore tasks(TaskStore::Deps{}); }, "TaskStore: built without a store");
    EXPECT_DEATH({ SchedulerService scheduler(SchedulerService::Deps{}); },
                 "SchedulerService: built without a store");
}
