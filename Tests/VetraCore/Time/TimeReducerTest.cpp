#include "VetraCore/Time/TimeReducer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vetra;
using A = TimeAction;
using K = TimeAction::Kind;

namespace {

const LocalCal kCal(QByteArrayLiteral("Europe/Berlin"));
const double kNow = kCal.make(2026, 11, 16, 8, 0, 0); // Wednesday 08:00

TimeState base() { return TimeTool::defaultState(kNow, kCal); }

TimeState running() {
    TimeState s = base();
    s.focus.endsAt = kNow + 600000;
    s.focus.leftMs = 1500000;
    s.timer = {300000, kNow + 3000, 300000};
    s.stopwatch = {kNow - 500, 1000, {}};
    return s;
}

TimeState reduce(const TimeState& s, const TimeAction& a) { return TimeTool::reduce(s, a, kNow, kCal); }

} // namespace

// Each action against a running and a stopped state: what it must leave behind.
TEST(TimeReducer, ActionsAgainstRunningAndStopped) {
    struct Case {
        const char* name;
        std::function<TimeState()> from;
        TimeAction action;
        std::function<void(TimeState&)> expect; // applied to `from` gives the wanted state
    };
    const Case cases[] = {
        {"preset 50", base, A::focusPreset(50, FocusState::Phase::focus),
         [](TimeState& s) { s.focus.focusMin = 50, s.focus.breakMin = 10, s.focus.leftMs = 3000000; }},
        {"preset 45", base, A::focusPreset(45, FocusState::Phase::focus),
         [](TimeState& s) { s.focus.focusMin = 45, s.focus.leftMs = 2700000; }},
        {"preset 200 stops", running, A::focusPreset(200, FocusState::Phase::focus),
         [](TimeState& s) {
             s.focus.focusMin = 180, s.focus.breakMin = 10, s.focus.leftMs = 10800000, s.focus.endsAt.reset();
         }},
        {"preset break 0", base, A::focusPreset(0, FocusState::Phase::break_),
         [](TimeState& s) { s.focus.breakMin = 1, s.focus.phase = FocusState::Phase::break_, s.focus.leftMs = 60000; }},
        {"focusStart while running", running, A::plain(K::focusStart), [](TimeState&) {}},
        {"focusStart break with 0 left",
         [] {
             TimeState s = base();
             s.focus.phase = FocusState::Phase::break_, s.focus.leftMs = 0;
             return s;
         },
         A::plain(K::focusStart), [](TimeState& s) { s.focus.endsAt = kNow + 300000, s.focus.leftMs = 300000; }},
        {"focusPause running", running, A::plain(K::focusPause),
         [](TimeState& s) { s.focus.endsAt.reset(), s.focus.leftMs = 600000; }},
        {"focusPause stopped", base, A::plain(K::focusPause), [](TimeState&) {}},
        {"focusSkip", running, A::plain(K::focusSkip),
         [](TimeState& s) { s.focus.endsAt.reset(), s.focus.phase = FocusState::Phase::break_, s.focus.leftMs = 300000; }},
        {"timerSet 2000", base, A::timerSet(2000), [](TimeState& s) { s.timer.durationMs = s.timer.leftMs = 5000; }},
        {"timerSet huge", base, A::timerSet(40000000),
         [](TimeState& s) { s.timer.durationMs = s.timer.leftMs = 36000000; }},
        {"timerSet while running", running, A::timerSet(90000), [](TimeState&) {}},
        {"timerAdd -1 min with 3 s left", running, A::timerAdd(-60000),
         [](TimeState& s) { s.timer.endsAt = kNow + 1000, s.timer.durationMs = 240000; }},
        {"timerAdd fresh", base, A::timerAdd(60000), [](TimeState& s) { s.timer.durationMs = s.timer.leftMs = 360000; }},
        {"timerAdd NaN", base, A::timerAdd(std::nan("")),
         [](TimeState& s) { s.timer.durationMs = s.timer.leftMs = 360000; }},
        {"timerStart", base, A::plain(K::timerStart), [](TimeState& s) { s.timer.endsAt = kNow + 300000; }},
        {"timerPause", running, A::plain(K::timerPause), [](TimeState& s) { s.timer.endsAt.reset(), s.timer.leftMs = 3000; }},
        {"lap", running, A::plain(K::stopwatchLap), [](TimeState& s) { s.stopwatch.laps = {1500}; }},
        {"lap stopped", base, A::plain(K::stopwatchLap), [](TimeState&) {}},
        {"reset running stopwatch", running, A::plain(K::stopwatchReset), [](TimeState&) {}},
        {"stopwatchPause", running, A::plain(K::stopwatchPause),
         [](TimeState& s) { s.stopwatch.startedAt.reset(), s.stopwatch.baseMs = 1500; }},
        {"ringMore nothing rings", running, A::ringMore(60000), [](TimeState&) {}},
    };
    for (const auto& c : cases) {
        TimeState want = c.from();
        c.expect(want);
        EXPECT_EQ(reduce(c.from(), c.action), want) << c.name;
    }
}

TEST(TimeReducer, DayRollsOverOnEveryAction) {
    TimeState s = running();
    s.focus.day = QStringLiteral("2026-12-15");
    s.focus.sessions = 4;
    for (const auto& a : {A::showMode(TimeState::Mode::timer), A::timerSet(90000)}) {
        const TimeState r = reduce(s, a);
        EXPECT_EQ(r.focus.sessions, 0);
        EXPECT_EQ(r.focus.day, "2026-12-16");
    }
}

TEST(TimeReducer, LapsKeepTheNewest) {
    TimeState s = running();
    for (int i = 0; i < 99; ++i) s.stopwatch.laps.append(i);
    const TimeState r = reduce(s, A::plain(K::stopwatchLap));
    ASSERT_EQ(r.stopwatch.laps.size(), 99);
    EXPECT_EQ(r.stopwatch.laps.first(), 1);
    EXPECT_EQ(r.stopwatch.laps.last(), 1500);
}

TEST(TimeReducer, Alarms) {
    TimeState s = reduce(base(), A::alarmAdd(25, -3, QStringLiteral("   \n"), {}));
    ASSERT_EQ(s.alarms.size(), 1);
    EXPECT_EQ(s.alarms[0].hour, 23);
    EXPECT_EQ(s.alarms[0].minute, 0);
    EXPECT_EQ(s.alarms[0].label, "");
    const QString late = s.alarms[0].id;

    s = TimeTool::reduce(s, A::alarmAdd(7, 0, QStringLiteral("one"), {}), kNow + 1, kCal);
    s = TimeTool::reduce(s, A::alarmAdd(7, 0, QStringLiteral("two"), {}), kNow + 2, kCal);
    s = TimeTool::reduce(s, A::alarmAdd(6, 30, QStringLiteral("early"), {}), kNow + 3, kCal);
    QStringList labels;
    for (const auto& a : s.alarms) labels << a.label;
    EXPECT_EQ(labels, (QStringList{"early", "one", "two", ""}));

    for (int i = 0; i < 10; ++i) s = TimeTool::reduce(s, A::alarmAdd(9, i, {}, {}), kNow + 10 + i, kCal);
    EXPECT_EQ(s.alarms.size(), 12);
    EXPECT_EQ(reduce(s, A::alarmAdd(9, 30, {}, {})).alarms.size(), 12);

    // Switching a snoozed alarm off clears the snooze; on again computes a fresh next time.
    s = reduce(s, A::alarmSnooze(late));
    const auto find = [&](const TimeState& st) { return *std::find_if(st.alarms.begin(), st.alarms.end(), [&](const Alarm& a) { return a.id == late; }); };
    EXPECT_EQ(find(s).snoozeAt, kNow + 540000);
    s = reduce(s, A::alarmToggle(late, false));
    EXPECT_FALSE(find(s).snoozeAt);
    EXPECT_FALSE(find(s).nextAt);
    s = reduce(s, A::alarmToggle(late, true));
    EXPECT_EQ(find(s).nextAt, kCal.make(2026, 11, 16, 23, 0, 0));

    // Removing the ringing alarm stops the ring; removing another does not.
    s.ringing = Ringing{Fired::Kind::alarm, kNow, late};
    EXPECT_TRUE(reduce(s, A::alarmRemove(s.alarms[0].id)).ringing);
    EXPECT_FALSE(reduce(s, A::alarmRemove(late)).ringing);
    // Editing an unknown id changes nothing.
    EXPECT_EQ(reduce(s, A::alarmEdit(QStringLiteral("nope"), 1, 1, {}, {})), s);
}

TEST(TimeReducer, RingAnswers) {
    TimeState s = base();
    s.focus.phase = FocusState::Phase::break_;
    s.focus.sessions = 0;
    s.ringing = Ringing{Fired::Kind::focus, kNow};
    const TimeState more = reduce(s, A::ringMore(120000));
    EXPECT_EQ(more.focus.phase, FocusState::Phase::focus);
    EXPECT_EQ(more.focus.endsAt, kNow + 120000);
    EXPECT_EQ(more.focus.sessions, 0);
    EXPECT_FALSE(more.ringing);

    TimeState t = base();
    t.ringing = Ringing{Fired::Kind::timer, kNow};
    const TimeState again = reduce(t, A::ringMore(600000));
    EXPECT_EQ(again.timer.endsAt, kNow + 600000);
    EXPECT_EQ(again.timer.durationMs, 600000);
    EXPECT_FALSE(reduce(t, A::plain(K::timerReset)).ringing);
    EXPECT_FALSE(reduce(t, TimeAction::dismiss).ringing);
}

// fireDue: lateness, the 12-hour limit and which item rings.
TEST(TimeReducer, FireDue) {
    TimeState s = base();
    s.focus.endsAt = kNow - 10;
    s.timer.endsAt = kNow - 20;
    s.alarms = {Alarm{QStringLiteral("a1"), 7, 59, {}, true, {}, kNow - 30, std::nullopt}};
    auto [all, fired] = TimeTool::fireDue(s, kNow, kCal);
    ASSERT_EQ(fired.size(), 3);
    EXPECT_EQ(fired[0].kind, Fired::Kind::focus);
    EXPECT_EQ(fired[0].sessions, 1);
    EXPECT_EQ(fired[1].kind, Fired::Kind::timer);
    EXPECT_EQ(fired[2].label, "7:59 am");
    EXPECT_EQ(all.ringing, (Ringing{Fired::Kind::alarm, kNow, QStringLiteral("a1"), QStringLiteral("7:59 am")}));
    EXPECT_EQ(all.focus.phase, FocusState::Phase::break_);
    EXPECT_FALSE(all.alarms[0].on);

    struct Case {
        const char* name;
        double missedBy;
        std::vector<qint64> days;
        bool reported, late, on;
    };
    for (const Case& c : {Case{"2 min late", 120000, {}, true, true, false},
                         Case{"13 h, once", 13 * 3600000.0, {}, false, false, false},
                         Case{"13 h, repeating", 13 * 3600000.0, {1, 2, 3, 4, 5}, false, false, true},
                         Case{"just due", 0, {}, true, false, false}}) {
        TimeState a = base();
        a.alarms = {Alarm{QStringLiteral("a1"), 7, 0, {}, true, QList<qint64>(c.days.begin(), c.days.end()),
                          kNow - c.missedBy, std::nullopt}};
        const auto r = TimeTool::fireDue(a, kNow, kCal);
        EXPECT_EQ(r.fired.size(), c.reported ? 1 : 0) << c.name;
        if (c.reported) {
            EXPECT_EQ(r.fired[0].late, c.late) << c.name;
        }
        EXPECT_EQ(r.state.ringing.has_value(), c.reported && !c.late) << c.name;
        EXPECT_EQ(r.state.alarms[0].on, c.on) << c.name;
        if (c.on) {
            EXPECT_GT(*r.state.alarms[0].nextAt, kNow) << c.name;
        }
    }

    // A focus phase that ended 2 minutes ago is late: no ring, but the cycle moves on.
    TimeState f = base();
    f.focus.endsAt = kNow - 120000;
    const auto late = TimeTool::fireDue(f, kNow, kCal);
    EXPECT_TRUE(late.fired[0].late);
    EXPECT_FALSE(late.state.ringing);
    EXPECT_EQ(late.state.focus.phase, FocusState::Phase::break_);

    // A snooze two days old still fires, late.
    TimeState z = base();
    z.alarms = {Alarm{QStringLiteral("a1"), 7, 0, {}, false, {}, std::nullopt, kNow - 2 * 86400000.0}};
    EXPECT_TRUE(TimeTool::fireDue(z, kNow, kCal).fired.at(0).late);

    // An unanswered ring gives up after five minutes.
    TimeState g = base();
    g.ringing = Ringing{Fired::Kind::timer, kNow};
    EXPECT_EQ(TimeTool::nextDeadline(g), kNow + 300000);
    EXPECT_FALSE(TimeTool::fireDue(g, kNow + 300000, kCal).state.ringing);
    EXPECT_TRUE(TimeTool::fireDue(g, kNow + 299999, kCal).state.ringing);
    EXPECT_FALSE(TimeTool::nextDeadline(base()));
}

TEST(TimeReducer, ReanchorAndNextAlarm) {
    TimeState s = base();
    const Alarm seven{QStringLiteral("a1"), 7, 0, {}, true, {}, kCal.make(2026, 11, 17, 7, 0, 0), std::nullopt};
    const Alarm overdue{QStringLiteral("a2"), 6, 0, {}, true, {}, kNow - 1000, std::nullopt};
    s.alarms = {seven, overdue};
    // The zone moved three hours east: 07:00 stays 07:00 on the new wall clock.
    const LocalCal east(QByteArrayLiteral("Europe/Moscow"));
    const TimeState r = TimeTool::reanchorAlarms(s, kNow, east);
    EXPECT_EQ(east.parts(*r.alarms[0].nextAt).hour, 7);
    EXPECT_NE(r.alarms[0].nextAt, seven.nextAt);
    EXPECT_EQ(r.alarms[1].nextAt, overdue.nextAt);

    TimeState n = base();
    n.alarms = {Alarm{QStringLiteral("late"), 7, 30, {}, true, {}, kNow + 3600000, std::nullopt},
                Alarm{QStringLiteral("snz"), 7, 0, {}, false, {}, std::nullopt, kNow + 540000},
                Alarm{QStringLiteral("off"), 6, 0, {}, false, {}, kNow + 1, std::nullopt}};
    EXPECT_EQ(TimeTool::nextAlarm(n)->id, "snz");
    EXPECT_FALSE(TimeTool::nextAlarm(base()));
}
