// When check-ins and time checks fall, and what a day of check-ins adds up to.
#include "VetraCore/Scheduler/CheckIn.h"
#include "VetraCore/Scheduler/TimePeek.h"
#include "VetraCore/Support/ActiveHours.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal kCheckCal(QByteArrayLiteral("Europe/Berlin"));

double on(qint64 day, qint64 h, qint64 m, qint64 s = 0) { return kCheckCal.make(2025, 2, day, h, m, s); }
QString when(double t) { return JSDate::iso(t); }

CheckInEntry entry(double at, const char* answer) { return CheckInEntry{JSDate::iso(at), QString::fromUtf8(answer), {}, {}, {}}; }

} // namespace

TEST(CheckIn, NextInTheDesktopWindow) {
    const CheckInPolicy& p = CheckInPolicy::desktop();
    struct Case {
        double now;
        double next;
    } cases[] = {
        {on(12, 8, 0), on(12, 10, 0)},
        {on(12, 20, 0), on(12, 22, 0)},
        {on(12, 21, 30), on(13, 9, 0)},
        {on(12, 23, 30), on(13, 9, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(when(CheckIn::next(c.now, p, {}, {}, kCheckCal)), when(c.next)) << when(c.now).toStdString();
    // A last check-in older than one interval gives now, clamped.
    EXPECT_EQ(CheckIn::next(on(12, 15, 0), p, {}, JSDate::iso(on(12, 9, 0)), kCheckCal), on(12, 15, 0));
    EXPECT_EQ(CheckIn::next(on(12, 15, 0), p, {}, JSDate::iso(on(12, 14, 0)), kCheckCal), on(12, 16, 0));
    // Focus sessions push it past their end, unless the policy does not skip them.
    const QList<FocusSession> focus{{JSDate::iso(on(12, 9, 30)), JSDate::iso(on(12, 10, 30))}};
    EXPECT_EQ(CheckIn::next(on(12, 8, 0), p, focus, {}, kCheckCal), on(12, 10, 30));
    CheckInPolicy noSkip = p;
    noSkip.skipDuringFocus = false;
    EXPECT_EQ(CheckIn::next(on(12, 8, 0), noSkip, focus, {}, kCheckCal), on(12, 10, 0));
    EXPECT_EQ(CheckIn::snooze(on(12, 21, 50), p), on(12, 22, 20));
}

TEST(CheckIn, ActiveHoursIncludingWindowsOverMidnight) {
    struct Case {
        const char* hours;
        double t;
        double clamped;
    } cases[] = {
        {"", on(12, 23, 59, 30), on(13, 0, 0)},
        {"9-17", on(12, 8, 0), on(12, 9, 0)},
        {"09:00", on(12, 23, 0), on(12, 23, 0)},
        {"09:00-22:00", on(12, 9, 0), on(12, 9, 0)},
        {"09:00-22:00", on(12, 22, 0), on(12, 22, 0)},
        {"09:00-22:00", on(12, 22, 0, 1), on(13, 9, 0)},
        {"09:00-24:00", on(12, 23, 59), on(12, 23, 59)},
        // A window over midnight holds the late evening and the small hours.
        {"22:00-02:00", on(12, 23, 0), on(12, 23, 0)},
        {"22:00-02:00", on(12, 1, 30), on(12, 1, 30)},
        {"22:00-02:00", on(12, 2, 0), on(12, 2, 0)},
        {"22:00-02:00", on(12, 2, 1), on(12, 22, 0)},
        {"22:00-06:00", on(12, 12, 0), on(12, 22, 0)},
        {"22:00-06:00", on(12, 22, 0), on(12, 22, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(when(CheckIn::clampToActiveHours(c.t, QString::fromUtf8(c.hours), kCheckCal)), when(c.clamped))
            << c.hours << " at " << when(c.t).toStdString();
        EXPECT_EQ(CheckIn::withinActiveHours(c.t, QString::fromUtf8(c.hours), kCheckCal), c.t == c.clamped) << c.hours;
    }
    struct Parse {
        const char* text;
        ActiveHours::HourMinute hm;
    } parses[] = {{"7", {7, 0}}, {"07:5", {7, 5}}, {"x:30", {0, 30}}, {"-1:30", {-1, 30}}, {"09::30", {9, 30}}, {":30", {30, 0}}};
    for (const auto& c : parses) EXPECT_EQ(ActiveHours::parseHHMM(QString::fromUtf8(c.text)), c.hm) << c.text;
}

TEST(CheckIn, FocusSessionsInEitherOrder) {
    const FocusSession a{JSDate::iso(on(12, 10, 0)), JSDate::iso(on(12, 10, 50))};
    const FocusSession b{JSDate::iso(on(12, 10, 50)), JSDate::iso(on(12, 11, 40))};
    EXPECT_EQ(CheckIn::skipPastFocusSessions(on(12, 10, 20), {a, b}, kCheckCal), on(12, 11, 40));
    EXPECT_EQ(CheckIn::skipPastFocusSessions(on(12, 10, 20), {b, a}, kCheckCal), on(12, 11, 40));
    EXPECT_EQ(CheckIn::skipPastFocusSessions(on(12, 11, 40), {a, b}, kCheckCal), on(12, 11, 40));
    EXPECT_EQ(CheckIn::skipPastFocusSessions(on(12, 10, 20), {{QStringLiteral("nonsense"), JSDate::iso(on(12, 12, 0))}}, kCheckCal),
              on(12, 10, 20));
}

TEST(CheckIn, StreakSummaryAndContext) {
    const QList<CheckInEntry> day{entry(on(12, 9, 0), "wrote"), entry(on(12, 11, 31), " \n"), entry(on(12, 12, 0), "read"),
                                  entry(on(12, 13, 0), "calls")};
    EXPECT_EQ(CheckIn::streak(day), 2);
    EXPECT_EQ(CheckIn::streak({}), 0);
    EXPECT_EQ(CheckIn::summarizeDay(day, kCheckCal),
              QStringLiteral("Check-ins: 4 (3 answered, 1 skipped)\nTasks claimed done: 0\nCurrent answered streak: 2\n"
                             "Gaps: 151m gap between 09:00 and 11:31"));
    EXPECT_TRUE(CheckIn::summarizeDay({entry(on(12, 9, 0), "a"), entry(on(12, 11, 30), "b")}, kCheckCal)
                    .endsWith(QStringLiteral("Gaps: No notable gaps.")));
    EXPECT_EQ(CheckIn::summarizeDay({}, kCheckCal), QStringLiteral("No check-ins logged yet today."));
    QList<CheckInEntry> claimed = day;
    claimed.last().tasksClaimed = {QStringLiteral("t1")};
    const auto ctx = CheckIn::context(claimed, {{QStringLiteral("t1"), QStringLiteral("One")}, {QStringLiteral("t2"), QStringLiteral("Two")}},
                                      on(12, 13, 30), kCheckCal);
    EXPECT_EQ(ctx.minutesSinceLastCheckIn, 30);
    EXPECT_EQ(ctx.openTasks, (QList<CheckIn::TaskRef>{{QStringLiteral("t2"), QStringLiteral("Two")}}));
    EXPECT_EQ(ctx.recentlyClaimedTaskIds, QStringList{QStringLiteral("t1")});
    const auto stored = toJSON(claimed.first());
    EXPECT_FALSE((*stored)[QStringLiteral("mood")]);
    EXPECT_EQ(fromJSON<CheckInEntry>(*stored), claimed.first());
    EXPECT_FALSE(fromJSON<CheckInState>(JSONValue::object({{QStringLiteral("lastAt"), QStringLiteral("x")}})));
}

TEST(TimePeek, NextTimeCheck) {
    const TimeCheckPolicy hourly{TimeCheckMode::hourly, QStringLiteral("00:00-23:59")};
    const TimeCheckPolicy twoHours{TimeCheckMode::every2h, QStringLiteral("00:00-23:59")};
    EXPECT_EQ(TimePeek::next(on(12, 10, 30), hourly, {}, kCheckCal), on(12, 11, 0));
    EXPECT_EQ(TimePeek::next(on(12, 11, 0), hourly, {}, kCheckCal), on(12, 12, 0));
    EXPECT_EQ(TimePeek::next(on(12, 10, 30), twoHours, {}, kCheckCal), on(12, 12, 0));
    EXPECT_EQ(TimePeek::next(on(12, 11, 10), twoHours, {}, kCheckCal), on(12, 13, 0));
    EXPECT_EQ(TimePeek::next(on(12, 23, 30), TimeCheckPolicy::defaults(), {}, kCheckCal), on(13, 9, 0));
    EXPECT_FALSE(TimePeek::next(on(12, 10, 0), {TimeCheckMode::off, QStringLiteral("09:00-22:00")}, {}, kCheckCal));
    const QList<FocusSession> focus{{JSDate::iso(on(12, 10, 50)), JSDate::iso(on(12, 11, 20))}};
    EXPECT_EQ(TimePeek::next(on(12, 10, 30), hourly, focus, kCheckCal), on(12, 11, 20));
}

TEST(TimePeek, CleanPolicies) {
    EXPECT_EQ(TimeCheckPolicy::clean({}, {}), TimeCheckPolicy::defaults());
    EXPECT_EQ(TimeCheckPolicy::clean(QStringLiteral("off"), QStringLiteral("08:30-18:00")),
              (TimeCheckPolicy{TimeCheckMode::off, QStringLiteral("08:30-18:00")}));
    EXPECT_EQ(TimeCheckPolicy::clean(QStringLiteral("every2h"), QStringLiteral("8:30-18:00")),
              (TimeCheckPolicy{TimeCheckMode::every2h, QStringLiteral("09:00-22:00")}));
    EXPECT_EQ(TimeCheckPolicy::clean(QStringLiteral("weekly"), {}).mode, TimeCheckMode::hourly);
    EXPECT_EQ(TimeCheckPolicy::clean({}, QStringLiteral("25:99-00:00")).activeHours, QStringLiteral("25:99-00:00"));
    EXPECT_FALSE(fromJSON<TimeCheckPolicy>(JSONValue::object({{QStringLiteral("mode"), QStringLiteral("weekly")},
                                                              {QStringLiteral("activeHours"), QStringLiteral("09:00-22:00")}})));
}

TEST(TimePeek, WhatComesNextAndItsWords) {
    const double now = on(12, 10, 0);
    const BusyBlock standup{JSDate::iso(now + 40 * 60000.0), JSDate::iso(now + 60 * 60000.0), QStringLiteral("Standup")};
    const BusyBlock untitled{JSDate::iso(now + 40 * 60000.0), JSDate::iso(now + 60 * 60000.0), std::nullopt};
    const PlanTask soon{QStringLiteral("t"), QStringLiteral("File taxes"), 30, DayPriority::p1, JSDate::iso(now + 10 * 60000.0), {}};
    const PlanTask overdue{QStringLiteral("o"), QStringLiteral("Pay rent"), 30, DayPriority::p1, JSDate::iso(now - 30 * 60000.0), {}};
    const PlanTask later{QStringLiteral("l"), QStringLiteral("Later"), 30, DayPriority::p1, JSDate::iso(now + 120 * 60000.0), {}};
    EXPECT_EQ(TimePeek::resolveNext(now, {standup}, {soon}, kCheckCal), (TimePeekNext{QStringLiteral("Standup"), 40}));
    EXPECT_EQ(TimePeek::resolveNext(now, {untitled, standup}, {}, kCheckCal)->title, QStringLiteral("Busy"));
    EXPECT_EQ(TimePeek::resolveNext(now, {}, {later, overdue}, kCheckCal), (TimePeekNext{QStringLiteral("Pay rent"), -30}));
    EXPECT_FALSE(TimePeek::resolveNext(now, {}, {}, kCheckCal));
    struct Case {
        double minutes;
        const char* sub;
    } cases[] = {{0.4, "Standup, now"}, {0.5, "Standup in 1 min"}, {59.4, "Standup in 59 min"}, {59.5, "Standup in 1 h"},
                 {119.4, "Standup in 1 h"}, {119.5, "Standup in 2 h"}, {149, "Standup in 2 h"}, {150, "Standup in 3 h"},
                 {-30, "Standup, now"}};
    for (const auto& c : cases)
        EXPECT_EQ(TimePeek::format(now, TimePeekNext{QStringLiteral("Standup"), c.minutes}, kCheckCal).sub, QString::fromUtf8(c.sub))
            << c.minutes;
    EXPECT_EQ(TimePeek::format(now, std::nullopt, kCheckCal), (TimePeek::Words{QStringLiteral("10:00 am"), QStringLiteral("Nothing booked")}));
    EXPECT_EQ(TimePeek::format(on(12, 0, 15), std::nullopt, kCheckCal).title, QStringLiteral("12:15 am"));
    EXPECT_TRUE(TimePeek::sameMinute(on(12, 10, 0), on(12, 10, 0) + 59'999));
    EXPECT_FALSE(TimePeek::sameMinute(on(12, 10, 0) + 59'999, on(12, 10, 1)));
}
