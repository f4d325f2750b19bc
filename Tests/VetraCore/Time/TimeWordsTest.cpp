#include "VetraCore/Time/TimeWake.h"
#include "VetraCore/Time/TimeWords.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::TimeTool;

TEST(TimeWords, Texts) {
    struct Case {
        QString got, want;
    };
    const Case cases[] = {
        {alarmClock(0, 0), "12:00 am"},         {alarmClock(11, 59), "11:59 am"},
        {alarmClock(23, 7), "11:07 pm"},        {alarmClock(12, 0), "12:00 pm"},
        {lengthWords(59499), "59 s"},           {lengthWords(59500), "1 min"},
        {lengthWords(3600000), "1 h"},          {lengthWords(5400000), "1 h 30 min"},
        {lengthWords(-3), "0 s"},               {untilText(0), "in under a minute"},
        {untilText(59999), "in under a minute"}, {untilText(60000), "in 1 min"},
        {untilText(60001), "in 2 min"},         {untilText(3600000), "in 1 h"},
        {untilText(3660000), "in 1 h 1 min"},   {repeatWords({}), "Once"},
        {repeatWords({6, 0}), "Weekends"},      {repeatWords({1, 2, 3}), "Mon to Wed"},
        {repeatWords({1, 3, 5}), "Mon, Wed, Fri"}, {repeatWords({0, 2, 4, 6}), "4 days"},
        {repeatWords({1, 9}), "Mon"},           {repeatWords({5, 6, 0}), "Sun, Fri, Sat"},
        {repeatWords({1, 2, 3, 4, 5}), "Weekdays"}, {countdownText(1), "0:01"},
        {countdownText(59001), "1:00"},         {countdownText(61000), "1:01"},
        {countdownText(3600000), "1:00:00"},    {countdownText(0), "0:00"},
        {elapsedText(3723450), "1:02:03.45"},   {elapsedText(-5), "0:00.00"},
        {elapsedText(83456), "1:23.45"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(countdownStep(1500), 500);
    EXPECT_EQ(countdownStep(1000), 1000);
    EXPECT_EQ(elapsedStep(1250), 750);
    EXPECT_EQ(lapExtremes({60000, 110000, 180000}), (LapExtremes{1, 2}));
    EXPECT_FALSE(lapExtremes({1000, 2000}));
    EXPECT_FALSE(lapExtremes({1000}));
}

TEST(TimeWords, NoticesAndRings) {
    const auto clock = [](double) { return QStringLiteral("9:41 AM"); };
    Fired timer{Fired::Kind::timer, 5, true};
    EXPECT_EQ(words(timer, clock), (Words{"Timer ended", "It went off at 9:41 AM."}));
    Fired focus{Fired::Kind::focus, 5, false};
    focus.sessions = 1;
    EXPECT_EQ(words(focus, clock).body, "Take a break.");
    focus.sessions = 3;
    EXPECT_EQ(words(focus, clock).body, "3 today. Take a break.");
    Fired alarm{Fired::Kind::alarm, 5, true, QStringLiteral("a1"), QStringLiteral("Run")};
    EXPECT_EQ(words(alarm, clock), (Words{"Missed alarm", "Run, while Pindle was not running."}));

    TimeState s;
    EXPECT_EQ(doneWords(Ringing{Fired::Kind::focus, 0}, s), (Words{"25 min focus done", "Take a 5 min break"}));
    EXPECT_EQ(doneWords(Ringing{Fired::Kind::timer, 0}, s), (Words{"Timer done", "5 min is up"}));
    s.alarms = {Alarm{QStringLiteral("a1"), 19, 30, {}}};
    EXPECT_EQ(doneWords(Ringing{Fired::Kind::alarm, 0, QStringLiteral("a1")}, s), (Words{"Alarm", "7:30 pm"}));
    const auto gone = doneWords(Ringing{Fired::Kind::alarm, 0, QStringLiteral("zz")}, s);
    EXPECT_EQ(gone.title, "Alarm");
    EXPECT_EQ(gone.body, whenWords(0, LocalCal::current()));
}

TEST(TimeWake, PrimaryAndWakes) {
    using TimeWake::PrimaryKind;
    const double now = 1'700'000'000'000;
    TimeState s;
    EXPECT_FALSE(TimeWake::primary(s, now));
    EXPECT_FALSE(TimeWake::nextWake(s, {true, true, std::nullopt, false}, now));
    s.focus.endsAt = now + 600000;
    s.timer.endsAt = now + 600000;
    EXPECT_EQ(TimeWake::primary(s, now)->kind, PrimaryKind::timer);
    s.timer.endsAt = now + 600001;
    EXPECT_EQ(TimeWake::primary(s, now)->kind, PrimaryKind::focus);
    TimeState sw;
    sw.stopwatch.startedAt = now - 1000;
    EXPECT_EQ(TimeWake::primary(sw, now), (TimeWake::Primary{PrimaryKind::stopwatch, 1000}));
    EXPECT_EQ(TimeWake::step(PrimaryKind::timer, 4999.5), 999.5);
    EXPECT_EQ(TimeWake::step(PrimaryKind::stopwatch, 12300), 700);
    EXPECT_EQ(TimeWake::primaryText({PrimaryKind::stopwatch, 75400}), "1:15");
    EXPECT_EQ(TimeWake::primaryText({PrimaryKind::stopwatch, 3725000}), "1:02:05");
    // 12:00:59.000 with the alarm pane shown.
    const double at = 1'700'000'040'000 - 1'700'000'040'000 % 60000 + 59000;
    EXPECT_EQ(TimeWake::nextWake(TimeState{}, {false, false, TimeState::Mode::alarm, false}, at), 1007);
    TimeState near;
    near.timer.endsAt = now + 1;
    EXPECT_EQ(TimeWake::nextWake(near, {false, false, TimeState::Mode::timer, false}, now), 4);
}
