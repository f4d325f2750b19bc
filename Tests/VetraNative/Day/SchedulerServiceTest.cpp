// The scheduler over a store in a temporary folder and a clock the test moves: capped
// timers, triggers, check-ins, time checks, the schedule host's sentences and stored lists
// that cannot be read.
#include "VetraNative/Day/SchedulerService.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Time/TimeState.h"
#include "VetraNative/Platform/WallTimer.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal kSchedCal(QByteArrayLiteral("Europe/Berlin"));

// The moment a test starts from: today's date at a chosen local hour, so every armed wall
// timer lies ahead of the real clock and only the test makes it fire.
double todayAt(qint64 hour, qint64 minute, qint64 laterDays = 0) {
    const auto p = kSchedCal.parts(Clock::now());
    return kSchedCal.make(p.year, p.month, p.day + 2 + laterDays, hour, minute, 0);
}

struct SchedulerRig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    double now = todayAt(10, 30);
    bool focus = false;
    bool locked = false;
    DayView day = DayView::empty();
    QList<TodayTask> tasks;
    QList<SchedulerService::Fire> fires;
    int ids = 0;
    std::unique_ptr<SchedulerService> service;

    SchedulerService& make() {
        SchedulerService::Deps d;
        d.store = &store;
        d.now = [this] { return now; };
        d.cal = [] { return kSchedCal; };
        d.zone = [] { return QStringLiteral("Europe/Berlin"); };
        d.day = [this] { return day; };
        d.tasks = [this] { return tasks; };
        d.screenUnavailable = [this] { return locked; };
        d.newId = [this] { return QStringLiteral("id-%1").arg(++ids); };
        d.focusMode = [this] { return focus; };
        service = std::make_unique<SchedulerService>(std::move(d));
        QObject::connect(service.get(), &SchedulerService::firing,
                         [this](const SchedulerService::Fire& f) { fires.append(f); });
        return *service;
    }
    // What the slot's timer does when it goes off at the time it was armed for.
    void ring(SchedulerService::Slot slot) {
        now = *service->armedAt(slot);
        emit service->timer(slot)->fired();
    }
    double minutes(double m) const { return m * 60000.0; }
};

} // namespace

TEST(SchedulerService, AFarDeadlineWakesEveryHalfHourAndFiresOnTime) {
    SchedulerRig rig;
    auto& s = rig.make();
    s.start();
    const double start = rig.now;
    ASSERT_EQ(s.createTrigger(QStringLiteral("in 2 hours water the plants"), QString()),
              QStringLiteral("Set: water the plants, next at ") + EnIN::mediumShort(start + rig.minutes(120), kSchedCal) +
                  QLatin1Char('.'));
    for (int wake = 1; wake <= 3; ++wake) {
        EXPECT_EQ(s.armedAt(SchedulerService::Slot::triggers), start + rig.minutes(30 * wake));
        rig.ring(SchedulerService::Slot::triggers);
        EXPECT_TRUE(rig.fires.isEmpty()) << wake;
    }
    EXPECT_EQ(s.armedAt(SchedulerService::Slot::triggers), start + rig.minutes(120));
    rig.ring(SchedulerService::Slot::triggers);
    ASSERT_EQ(rig.fires.size(), 1);
    EXPECT_EQ(rig.fires[0], (SchedulerService::Fire{QStringLiteral("water the plants"), QStringLiteral("reminder"), std::nullopt}));
    EXPECT_FALSE(s.armedAt(SchedulerService::Slot::triggers));
    const auto stored = rig.store.decode<QList<Trigger>>(SchedulerService::triggersKey());
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->first().enabled);
    EXPECT_EQ(s.listTriggers(), QStringLiteral("water the plants (paused)"));
}

TEST(SchedulerService, TriggersSurviveARestartAndBadPhrasesChangeNothing) {
    SchedulerRig rig;
    rig.make().start();
    rig.service->createTrigger(QStringLiteral("every day at 9 stretch"), QString());
    EXPECT_EQ(rig.service->createTrigger(QStringLiteral("sometime soon"), QStringLiteral("x")),
              QStringLiteral("Could not understand \"sometime soon\": Could not parse phrase: \"sometime soon\""));
    EXPECT_EQ(rig.service->triggers().size(), 1);
    rig.now += rig.minutes(24 * 60);
    auto& again = rig.make();
    again.start();
    ASSERT_EQ(again.triggers().size(), 1);
    EXPECT_EQ(again.triggers()[0].tz, QStringLiteral("Europe/Berlin"));
    EXPECT_GT(*Clock::parseISO(*again.triggers()[0].nextRun), rig.now);
}

// A list one row of which cannot be read is kept aside whole and read row by row; a new
// trigger is saved beside the readable rows, never over an empty list.
TEST(SchedulerService, AnUnreadableTriggerListIsKeptAside) {
    SchedulerRig rig;
    TriggerBook book;
    book.create(QStringLiteral("Stretch"), QStringLiteral("every day at 9"), TriggerAction::reminder(QStringLiteral("Stretch")),
                QStringLiteral("Europe/Berlin"), QStringLiteral("good"), rig.now);
    JSONArray rows{*toJSON(book.triggers[0]), JSONValue::object({{"id", "bad"}, {"name", "no schedule"}})};
    rig.store.write({{SchedulerService::triggersKey(), rows}});
    auto& s = rig.make();
    s.start();
    ASSERT_EQ(s.triggers().size(), 1);
    EXPECT_EQ(s.triggers()[0].id, QStringLiteral("good"));
    EXPECT_EQ(rig.store.value(SchedulerService::unreadableTriggersKey()), JSONValue(rows));
    s.createTrigger(QStringLiteral("in 5 minutes tea"), QString());
    const auto stored = rig.store.decode<QList<Trigger>>(SchedulerService::triggersKey());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2);
    EXPECT_EQ(rig.store.value(SchedulerService::unreadableTriggersKey()), JSONValue(rows));
}

TEST(SchedulerService, CheckInsFollowFocusAndAnswers) {
    SchedulerRig rig;
    rig.now = todayAt(8, 0);
    auto& s = rig.make();
    s.start();
    EXPECT_EQ(s.checkInState().nextAt, JSDate::iso(todayAt(10, 0)));
    EXPECT_EQ(s.armedAt(SchedulerService::Slot::checkIn), todayAt(8, 30));
    rig.ring(SchedulerService::Slot::checkIn);
    rig.ring(SchedulerService::Slot::checkIn);
    rig.ring(SchedulerService::Slot::checkIn);
    rig.focus = true;
    rig.ring(SchedulerService::Slot::checkIn);
    EXPECT_TRUE(rig.fires.isEmpty()) << "focus holds the prompt";
    EXPECT_FALSE(s.armedAt(SchedulerService::Slot::checkIn));
    rig.focus = false;
    s.checkInIfDue();
    ASSERT_EQ(rig.fires.size(), 1);
    EXPECT_EQ(rig.fires[0].kind, QStringLiteral("check_in"));
    EXPECT_EQ(rig.fires[0].title, QStringLiteral("What did you do in the last two hours?"));
    EXPECT_TRUE(s.pendingCheckIn());
    EXPECT_EQ(s.checkInState().nextAt, JSDate::iso(todayAt(12, 0)));

    EXPECT_EQ(s.logCheckIn(QStringLiteral(" \n ")), QStringLiteral("No answer given."));
    rig.now = todayAt(10, 15);
    EXPECT_EQ(s.logCheckIn(QStringLiteral("  wrote the report  ")), QStringLiteral("Logged. Next check-in around 12:15 pm."));
    EXPECT_FALSE(s.pendingCheckIn());
    ASSERT_EQ(s.todaysLog().size(), 1);
    EXPECT_EQ(s.todaysLog()[0].answer, QStringLiteral("wrote the report"));
    EXPECT_EQ(s.checkInState().lastAt, JSDate::iso(todayAt(10, 15)));
    rig.now = todayAt(20, 30);
    s.logCheckIn(QStringLiteral("late one"));
    EXPECT_EQ(s.checkInState().nextAt, JSDate::iso(todayAt(9, 0, 1)));
    for (const std::optional<double>& m : {std::optional<double>(), std::optional<double>(0), std::optional<double>(-4)})
        EXPECT_EQ(s.snoozeCheckIn(m), QStringLiteral("Snoozed 30 minutes."));
    EXPECT_EQ(s.snoozeCheckIn(2.5), QStringLiteral("Snoozed 2.5 minutes."));
    EXPECT_EQ(s.snoozeCheckIn(0.5), QStringLiteral("Snoozed 0.5 minutes."));
    EXPECT_EQ(s.checkInState().nextAt, JSDate::iso(rig.now + 60'000));
}

TEST(SchedulerService, TimeChecksOnTheHour) {
    SchedulerRig rig;
    rig.now = todayAt(14, 10);
    auto& s = rig.make();
    s.start();
    DayEvent e;
    e.id = QStringLiteral("e");
    e.title = QStringLiteral("Review");
    e.start = JSDate::iso(todayAt(15, 40));
    e.end = JSDate::iso(todayAt(16, 0));
    rig.day.events = {e};
    EXPECT_EQ(s.armedAt(SchedulerService::Slot::peek), todayAt(14, 40));
    rig.ring(SchedulerService::Slot::peek);
    EXPECT_TRUE(rig.fires.isEmpty()) << "woke early: shows nothing";
    EXPECT_EQ(s.armedAt(SchedulerService::Slot::peek), todayAt(15, 0));
    // Within the last second before the boundary it goes ahead.
    rig.now = todayAt(15, 0) - 500;
    emit s.timer(SchedulerService::Slot::peek)->fired();
    ASSERT_EQ(rig.fires.size(), 1);
    EXPECT_EQ(rig.fires[0].kind, QStringLiteral("time_peek"));
    EXPECT_EQ(rig.fires[0].sub, QStringLiteral("Review in 40 min"));
    // Locked: skipped, but armed again.
    rig.locked = true;
    rig.ring(SchedulerService::Slot::peek);
    EXPECT_EQ(rig.now, todayAt(15, 0));
    EXPECT_EQ(rig.fires.size(), 1);
    EXPECT_EQ(s.armedAt(SchedulerService::Slot::peek), todayAt(15, 30));
}

TEST(SchedulerService, ACheckInDueOnTheHourTakesTheTimeChecksPlace) {
    SchedulerRig rig;
    rig.now = todayAt(13, 0);
    auto& s = rig.make();
    s.start();
    ASSERT_EQ(s.checkInState().nextAt, JSDate::iso(todayAt(15, 0)));
    for (int i = 0; i < 3; ++i) rig.ring(SchedulerService::Slot::peek);
    ASSERT_EQ(s.armedAt(SchedulerService::Slot::peek), todayAt(15, 0));
    rig.fires.clear();
    rig.now = todayAt(15, 0) + 200;
    emit s.timer(SchedulerService::Slot::peek)->fired();
    ASSERT_EQ(rig.fires.size(), 1);
    EXPECT_EQ(rig.fires[0].kind, QStringLiteral("check_in"));
    EXPECT_EQ(s.checkInState().nextAt, JSDate::iso(todayAt(17, 0) + 200));
}

TEST(SchedulerService, PlansTheDayFromTasksAndTheDay) {
    SchedulerRig rig;
    rig.now = todayAt(8, 0);
    auto& s = rig.make();
    TodayTask mine(JSONValue::object({{"id", "t1"}, {"title", "Write"}, {"state", "new"}}).members());
    TodayTask seed(JSONValue::object({{"id", "t2"}, {"title", "Reply about the Kore Systems PO"}, {"source", "Gmail"},
                                      {"note", "Two threads since Thursday"}, {"state", "new"}})
                       .members());
    TodayTask done(JSONValue::object({{"id", "t3"}, {"title", "Old"}, {"state", "done"}}).members());
    rig.tasks = {mine, seed, done};
    DayItem twice;
    twice.id = QStringLiteral("t1");
    twice.title = QStringLiteral("Write");
    twice.estimateMin = 200;
    rig.day.items = {twice};
    rig.store.write({{QStringLiteral("ultraFocus"), JSONValue::object({{"on", true}, {"endsAt", todayAt(10, 0)}})}});
    const QString date = TimeTool::localDay(rig.now, kSchedCal);
    const auto blocks = s.buildPlan();
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_EQ(blocks[0].taskId, QStringLiteral("t1"));
    EXPECT_EQ(blocks[0].start, JSDate::iso(todayAt(10, 0))) << "ultra focus is busy time";
    EXPECT_EQ(blocks[0].end, JSDate::iso(todayAt(10, 30))) << "planned once, from the task store";
    EXPECT_EQ(s.lastPlan()->first, date);
    EXPECT_EQ(s.planMyDay(), QStringLiteral("Planned 1 block today, starting at 10:00 am."));
    rig.store.write({{QStringLiteral("ultraFocus"), JSONValue::object({{"on", true}, {"endsAt", rig.now - 1}})}});
    EXPECT_EQ(s.buildPlan()[0].start, JSDate::iso(todayAt(9, 0)));
    rig.store.write({{QStringLiteral("ultraFocus"), JSONValue::object({{"on", 1}, {"endsAt", todayAt(10, 0)}})}});
    EXPECT_EQ(s.buildPlan()[0].start, JSDate::iso(todayAt(9, 0)));
}

// The notch page's time-check row: a policy set is kept tidied, survives a restart, and is
// followed at once.
TEST(SchedulerService, ATimeCheckPolicySetIsKeptAndFollowed) {
    SchedulerRig rig;
    rig.now = todayAt(14, 10);
    auto& s = rig.make();
    s.start();
    const TimeCheckPolicy every2h{TimeCheckMode::every2h, QStringLiteral("08:00-20:00")};
    EXPECT_EQ(s.setPolicy(every2h), every2h);
    EXPECT_EQ(s.setPolicy({TimeCheckMode::hourly, QStringLiteral("soon")}).activeHours, QStringLiteral("09:00-22:00"));
    EXPECT_EQ(s.setPolicy(every2h), every2h);
    auto& again = rig.make();
    again.start();
    EXPECT_EQ(again.policy(), every2h);

    // Off arms no time check at all; on again, the next boundary is armed at once.
    again.setPolicy({TimeCheckMode::off, QStringLiteral("09:00-22:00")});
    EXPECT_FALSE(again.armedAt(SchedulerService::Slot::peek));
    again.setPolicy({TimeCheckMode::hourly, QStringLiteral("09:00-22:00")});
    EXPECT_EQ(again.armedAt(SchedulerService::Slot::peek), todayAt(14, 40));
}
