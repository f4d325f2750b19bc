#include "VetraCore/Today/TaskModel.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal kCal(QByteArrayLiteral("Europe/Berlin"));
const double kNow = kCal.make(2026, 11, 16, 10, 0, 0);

TodayTask task(const char* json) { return TodayTask(JSONValue::parse(QByteArray(json))->members()); }

QStringList ids(const QList<TodayTask>& tasks) {
    QStringList out;
    for (const auto& t : tasks) out << t.id();
    return out;
}

} // namespace

TEST(TaskModel, OrderCreateAndMove) {
    const QList<TodayTask> list = {task(R"({"id":"a","state":"new","order":"x"})"),
                                   task(R"({"id":"b","state":"new","order":-3})"),
                                   task(R"({"id":"c","state":"done"})"), task(R"({"id":"d","state":"queued"})")};
    EXPECT_EQ(ids(TaskModel::openTasks(list)), (QStringList{"b", "a", "d"}));
    const ParsedTask parsed = TaskParse::parse(QStringLiteral("today"), kNow, kCal);
    const TodayTask made = TaskModel::createTask(parsed, QStringLiteral("  today  "), list, QStringLiteral("n"), kNow);
    EXPECT_EQ(made.title(), "today");
    EXPECT_EQ(made.order(), -4);
    EXPECT_EQ(made.allDay(), true);
    EXPECT_EQ(TaskModel::createTask(ParsedTask::literal(QString(130, 'x')), {}, {}, "n", kNow).title().size(), 120);
    EXPECT_EQ(TaskModel::createTask(ParsedTask::literal("x"), {}, {}, "n", kNow).order(), -1);
    EXPECT_EQ(TaskModel::moveTask(list, "d", -5, kNow)->order(), -4);
    EXPECT_EQ(TaskModel::moveTask(list, "b", 9, kNow)->order(), 3);
    EXPECT_EQ(TaskModel::moveTask(list, "d", 1, kNow)->order(), -1);
    EXPECT_FALSE(TaskModel::moveTask(list, "b", 0, kNow));
}

TEST(TaskModel, CompleteRollsARepeatingTaskOver) {
    const TodayTask weekly =
        task(R"({"id":"w","state":"new","dueAt":"2026-12-19T08:00:00.000Z","repeat":{"every":"week","day":6}})");
    const auto done = TaskModel::completeTask(weekly, kNow, kCal);
    EXPECT_TRUE(done.next.isOpen());
    EXPECT_EQ(done.next.dueAt(), "2026-12-26T08:00:00.000Z");
    EXPECT_TRUE(done.rolled);
    const auto plain = TaskModel::completeTask(task(R"({"id":"p","state":"new","repeat":{"every":"day"}})"), kNow, kCal);
    EXPECT_EQ(plain.next.stateWord(), "done");
    EXPECT_FALSE(plain.rolled);
}

// A stored record without an id is given one and kept, so the write after the merge keeps it.
TEST(TaskModel, MergeKeepsRecordsWithoutAnId) {
    const QList<TodayTask> mine = {task(R"({"id":"a","updatedAt":"2026-01-02","only":"mine"})"),
                                   task(R"({"id":"m","updatedAt":"2026-01-01"})")};
    const QList<TodayTask> stored = {task(R"({"id":"a","updatedAt":"2026-01-03","title":"newer"})"),
                                     task(R"({"title":"no id"})"), task(R"({"id":"s"})")};
    int n = 0;
    const auto merged = TaskModel::mergeTasks(mine, stored, [&] { return QStringLiteral("new-%1").arg(++n); });
    EXPECT_EQ(ids(merged.tasks), (QStringList{"a", "new-1", "s", "m"}));
    EXPECT_EQ(merged.tasks[0].title(), "newer");
    EXPECT_EQ(lookupMember(merged.tasks[0].raw(), "only")->string(), "mine");
    EXPECT_TRUE(merged.write);
    EXPECT_TRUE(merged.changed);
    const auto same = TaskModel::mergeTasks(mine, mine);
    EXPECT_FALSE(same.write || same.changed);
}

TEST(TaskModel, RestoreVoiceAndLines) {
    int n = 0;
    const auto restored = TaskModel::restore(
        {task(R"({"id":"x","title":"Prep notes for the design review"})"), task(R"({"title":"keep"})"),
         task(R"({"id":1})")},
        kNow, [&] { return QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(++n); }, {});
    EXPECT_EQ(restored.tasks.size(), 1);
    EXPECT_EQ(restored.dropped, 2);
    EXPECT_TRUE(restored.stamped);
    EXPECT_TRUE(TaskModel::isUuid(restored.tasks[0].id()));

    const auto voice = TaskModel::readVoiceTasks({task(R"({"id":"v","title":"buy milk tomorrow","source":"Voice","state":"new"})")},
                                                 kNow, kCal);
    EXPECT_TRUE(voice.changed);
    EXPECT_EQ(voice.tasks[0].title(), "buy milk");
    EXPECT_TRUE(voice.tasks[0].read());
    EXPECT_FALSE(TaskModel::readVoiceTasks(voice.tasks, kNow, kCal).changed);

    const QList<TodayTask> due = {task(R"({"id":"1","state":"new","dueAt":"2026-12-14T08:00:00.000Z"})"),
                                  task(R"({"id":"2","state":"new","dueAt":"2026-12-15T08:00:00.000Z"})"),
                                  task(R"({"id":"3","state":"new","dueAt":"2026-12-16T15:00:00.000Z"})"),
                                  task(R"({"id":"4","state":"new"})")};
    EXPECT_EQ(TaskModel::summaryLine(due, kNow, kCal), (TaskModel::Line{"2 late, 1 more today", true}));
    EXPECT_EQ(TaskModel::subLine(task(R"({"source":"Voice","tags":["home"]})"), kNow, kCal).text,
              QStringLiteral("#home \u00B7 said out loud"));
    EXPECT_EQ(JSDate::iso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(JSDate::iso(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(TaskModel::emptyState(0, kNow).title, "A clean slate.");
}
