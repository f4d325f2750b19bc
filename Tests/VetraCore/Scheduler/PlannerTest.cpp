// A day of tasks and busy time becomes focus blocks, breaks, lunch and check-ins.
#include "VetraCore/Scheduler/Planner.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal kPlanCal(QByteArrayLiteral("Europe/Berlin"));
const QString kPlanDate = QStringLiteral("2025-03-12");

QString hm(const QString& iso) {
    const auto p = kPlanCal.parts(*Clock::parseISO(iso));
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(p.hour), static_cast<long long>(p.minute));
}

// "09:00-09:50 id" per block.
QStringList shape(const QList<ScheduleBlock>& blocks) {
    QStringList out;
    for (const auto& b : blocks) out << hm(b.start) + QLatin1Char('-') + hm(b.end) + QLatin1Char(' ') + b.taskId;
    return out;
}

PlanTask task(const char* id, qint64 minutes, DayPriority p = DayPriority::p1, std::optional<QString> due = std::nullopt,
              std::optional<QStringList> deps = std::nullopt) {
    return PlanTask{QString::fromUtf8(id), QString::fromUtf8(id), minutes, p, due, deps};
}

QString wall(qint64 h, qint64 m) { return JSDate::iso(kPlanCal.make(2025, 2, 12, h, m, 0)); }

QList<ScheduleBlock> planned(QList<PlanTask> tasks, QList<BusyBlock> busy = {}, std::optional<qint64> interval = std::nullopt) {
    PlanInput in{kPlanDate, std::move(tasks), std::move(busy), PlanPreferences::desktop(), interval};
    return Planner::plan(in, kPlanCal);
}

} // namespace

TEST(Planner, Days) {
    struct Case {
        const char* name;
        QList<PlanTask> tasks;
        QList<BusyBlock> busy;
        QStringList blocks;
    } cases[] = {
        {"no tasks", {}, {}, {"13:30-13:35 check_in"}},
        {"one short task", {task("a", 50, DayPriority::p0)}, {}, {"09:00-09:50 a", "09:50-10:00 break", "13:30-13:35 check_in"}},
        {"a task in three parts",
         {task("a", 120)},
         {},
         {"09:00-09:50 a", "09:50-10:00 break", "10:00-10:50 a", "10:50-11:00 break", "11:00-11:05 check_in",
          "11:05-11:25 a", "13:30-13:35 check_in"}},
        {"a long task around lunch",
         {task("a", 300)},
         {},
         {"09:00-09:50 a", "09:50-10:00 break", "10:00-10:50 a", "10:50-11:00 break", "11:00-11:05 check_in",
          "11:05-11:55 a", "11:55-12:05 break", "12:05-12:55 a", "12:55-13:00 break", "13:00-13:30 lunch",
          "13:30-13:35 check_in", "13:35-14:25 a", "14:25-14:35 break", "14:35-15:25 a", "15:25-15:35 break",
          "15:35-15:40 check_in"}},
        {"a busy block cuts a chunk",
         {task("a", 120)},
         {BusyBlock{wall(9, 10), wall(10, 0), QStringLiteral("Standup")}},
         {"09:00-09:10 a", "10:00-10:50 a", "10:50-11:00 break", "11:00-11:05 check_in", "11:05-11:55 a",
          "11:55-12:05 break", "12:05-12:15 a", "13:30-13:35 check_in"}},
        {"a busy block titled lunch",
         {task("a", 50)},
         {BusyBlock{wall(9, 30), wall(10, 0), QStringLiteral("lunch")}},
         {"09:00-09:30 a", "09:30-10:00 lunch", "10:00-10:20 a", "13:30-13:35 check_in"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(planned(c.tasks, c.busy)), c.blocks) << c.name;
}

TEST(Planner, Reasons) {
    const QString due = wall(17, 0);
    const auto blocks = planned({task("a", 120, DayPriority::p1, due)});
    EXPECT_EQ(blocks[0].reason, QStringLiteral("P1 priority, due ") + due + QStringLiteral(", placed in deep work window (part 1/3)"));
    EXPECT_EQ(blocks[0].due, due);
    EXPECT_EQ(blocks[1].reason, QStringLiteral("Recovery break after a focus block"));
    EXPECT_FALSE(blocks[1].due);
    EXPECT_EQ(blocks[4].reason, QStringLiteral("Pindle check-in (every 120 min, \"what did you do?\")"));
    EXPECT_FALSE(blocks[0].flagged);
    // A chunk cut short by a busy block keeps its part number.
    const auto cut = planned({task("a", 120)}, {BusyBlock{wall(9, 10), wall(10, 0), std::nullopt}});
    EXPECT_TRUE(cut[0].reason.endsWith(QStringLiteral("(part 1/3)")));
    EXPECT_TRUE(cut[1].reason.endsWith(QStringLiteral("(part 1/3)")));
    const double noon = kPlanCal.make(2025, 2, 12, 12, 0, 0);
    for (const auto& b : planned({task("x", 400), task("b", 30, DayPriority::p2)})) {
        if (!b.isWork()) continue;
        EXPECT_EQ(b.reason.contains(QStringLiteral("deep work")), *Clock::parseISO(b.start) < noon) << hm(b.start).toStdString();
    }
}

TEST(Planner, Order) {
    // A p2 task due today goes before a p0 task without a due time; equal scores keep order.
    EXPECT_EQ(planned({task("p0", 50, DayPriority::p0), task("p2", 50, DayPriority::p2, wall(18, 0))})[0].taskId,
              QStringLiteral("p2"));
    EXPECT_EQ(planned({task("first", 50), task("second", 50)})[0].taskId, QStringLiteral("first"));
    // A dependency waits for its task; an unknown dependency is satisfied; one on a task that
    // can never be placed never is.
    const auto deps = planned({task("b", 50, DayPriority::p0, std::nullopt, QStringList{QStringLiteral("a")}), task("a", 50, DayPriority::p2)});
    EXPECT_EQ(deps[0].taskId, QStringLiteral("a"));
    EXPECT_EQ(deps[2].taskId, QStringLiteral("b"));
    EXPECT_TRUE(deps[2].reason.contains(QStringLiteral("deps satisfied: a")));
    EXPECT_EQ(planned({task("b", 50, DayPriority::p0, std::nullopt, QStringList{QStringLiteral("ghost")})})[0].taskId,
              QStringLiteral("b"));
    const auto never = planned({task("b", 50, DayPriority::p0, std::nullopt, QStringList{QStringLiteral("z")}), task("z", 0)});
    EXPECT_EQ(shape(never), QStringList{QStringLiteral("13:30-13:35 check_in")});
}

TEST(Planner, CheckInIntervals) {
    const auto every30 = planned({task("a", 120)}, {}, 30);
    for (const auto& b : every30) {
        if (b.taskId != QLatin1String("check_in")) continue;
        EXPECT_LE(*Clock::parseISO(b.end), kPlanCal.make(2025, 2, 12, 20, 0, 0));
    }
    EXPECT_EQ(shape(every30).mid(0, 3),
              (QStringList{QStringLiteral("09:00-09:50 a"), QStringLiteral("09:50-10:00 break"), QStringLiteral("10:00-10:05 check_in")}));
    // Zero fills free time with check-ins until the day ends.
    const auto zero = planned({}, {}, 0);
    EXPECT_EQ(shape(zero).first(), QStringLiteral("09:00-09:05 check_in"));
    EXPECT_EQ(shape(zero).last(), QStringLiteral("19:55-20:00 check_in"));
    EXPECT_LE(zero.size(), Planner::maxPasses);
}

TEST(Planner, Reflow) {
    const QString due = wall(10, 0);
    const QList<ScheduleBlock> blocks{{wall(9, 50), wall(10, 0), QStringLiteral("break"), QStringLiteral("Recovery break after a focus block"), {}, {}},
                                      {wall(9, 0), wall(9, 50), QStringLiteral("a"), QStringLiteral("P1 priority"), due, {}}};
    const auto pushed = Planner::reflow(blocks, kPlanCal.make(2025, 2, 12, 9, 20, 0), kPlanCal);
    ASSERT_EQ(pushed.size(), 2);
    EXPECT_EQ(shape(pushed), (QStringList{QStringLiteral("09:20-10:10 a"), QStringLiteral("10:10-10:20 break")}));
    EXPECT_EQ(pushed[0].reason, QStringLiteral("P1 priority [pushed 20m — now at risk of missing due ") + due + QLatin1Char(']'));
    EXPECT_EQ(pushed[0].flagged, true);
    EXPECT_EQ(pushed[1].reason, QStringLiteral("Recovery break after a focus block [pushed 20m]"));
    EXPECT_EQ(pushed[1].flagged, false);
    const auto early = Planner::reflow(blocks, kPlanCal.make(2025, 2, 12, 8, 0, 0), kPlanCal);
    EXPECT_EQ(early, (QList<ScheduleBlock>{blocks[1], blocks[0]}));
    const auto late = Planner::reflow(blocks, kPlanCal.make(2025, 2, 12, 11, 0, 0), kPlanCal);
    EXPECT_EQ(shape(late), (QStringList{QStringLiteral("09:00-09:50 a"), QStringLiteral("11:00-11:10 break")}));
    EXPECT_TRUE(Planner::reflow({}, 0, kPlanCal).isEmpty());
}

TEST(Planner, SentencesAndTimes) {
    EXPECT_EQ(Planner::planSentence(planned({task("a", 50)}), kPlanCal), QStringLiteral("Planned 1 block today, starting at 9:00 am."));
    EXPECT_EQ(Planner::planSentence(planned({task("a", 120)}), kPlanCal), QStringLiteral("Planned 3 blocks today, starting at 9:00 am."));
    EXPECT_EQ(Planner::planSentence(planned({}), kPlanCal), QStringLiteral("Nothing open to plan; the day is clear."));
    EXPECT_EQ(Planner::toDate(QStringLiteral("2025-3-7"), QStringLiteral("9:5"), kPlanCal), kPlanCal.make(2025, 2, 7, 9, 5, 0));
    EXPECT_TRUE(std::isnan(Planner::toDate(QStringLiteral("2025-03"), QStringLiteral("09:00"), kPlanCal)));
    EXPECT_TRUE(std::isnan(Planner::toDate(QStringLiteral("2025-03-07"), QStringLiteral("09"), kPlanCal)));
    EXPECT_EQ(Planner::toDate(QStringLiteral("2025-03-x"), QStringLiteral("09:00"), kPlanCal), kPlanCal.make(2025, 2, 0, 9, 0, 0));
    PlanInput backwards{kPlanDate, {task("a", 50)}, {}, PlanPreferences::desktop(), {}};
    backwards.prefs.dayEnd = QStringLiteral("08:00");
    EXPECT_TRUE(Planner::plan(backwards, kPlanCal).isEmpty());
    const auto json = toJSON(PlanPreferences::desktop());
    EXPECT_EQ(fromJSON<PlanPreferences>(*json), PlanPreferences::desktop());
    EXPECT_FALSE(fromJSON<ScheduleBlock>(JSONValue::object({{QStringLiteral("start"), QStringLiteral("x")}})));
}
