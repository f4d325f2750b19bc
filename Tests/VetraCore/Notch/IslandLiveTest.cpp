#include "VetraCore/Notch/IslandLive.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>

using namespace vetra;
using K = IslandLive::Kind;

namespace {
const double kNow = 1'700'000'000'000; // a whole second

QString iso(double ms) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), QTimeZone::utc())
        .toString(Qt::ISODateWithMs);
}

DayEvent event(const char* id, double start, bool allDay = false, std::optional<bool> free = std::nullopt) {
    DayEvent e;
    e.id = QString::fromLatin1(id);
    e.title = QStringLiteral("Standup ") + QString::fromLatin1(id);
    e.start = iso(start);
    e.allDay = allDay;
    e.free = free;
    return e;
}

TimeState timerRunning(double leftMs, double duration = 600000) {
    TimeState s;
    s.timer = {duration, kNow + leftMs, leftMs};
    return s;
}

CallState zoomCall(double since) { return {*Calls::app("zoom"), true, false, since}; }
} // namespace

TEST(LiveInputs, TimeTextsAndPrimary) {
    EXPECT_EQ(TimeTool::countdownText(61001), "1:02");
    EXPECT_EQ(TimeTool::countdownText(-5), "0:00");
    EXPECT_EQ(TimeTool::countdownText(3600000), "1:00:00");
    EXPECT_EQ(TimeWake::primaryText({TimeWake::PrimaryKind::stopwatch, 3599999}), "59:59");
    EXPECT_EQ(TimeWake::primaryText({TimeWake::PrimaryKind::stopwatch, 3600000}), "1:00:00");
    EXPECT_EQ(TimeWake::step(TimeWake::PrimaryKind::timer, 1500), 500);
    EXPECT_EQ(TimeWake::step(TimeWake::PrimaryKind::timer, 2000), 1000);
    EXPECT_EQ(TimeWake::step(TimeWake::PrimaryKind::timer, 0), 1000);
    EXPECT_EQ(TimeWake::step(TimeWake::PrimaryKind::stopwatch, 1250.7), 750);
    TimeState both = timerRunning(5000);
    both.focus.endsAt = kNow + 5000;
    EXPECT_EQ(TimeWake::primary(both, kNow)->kind, TimeWake::PrimaryKind::timer); // the timer on a tie
    both.focus.endsAt = kNow + 4000;
    EXPECT_EQ(TimeWake::primary(both, kNow)->kind, TimeWake::PrimaryKind::focus);
    TimeState sw;
    sw.stopwatch = {kNow - 1000, 500};
    EXPECT_EQ(TimeWake::primary(sw, kNow)->ms, 1500);
    EXPECT_FALSE(TimeWake::primary(TimeState{}, kNow).has_value());
}

TEST(IslandLive, SlotPriorities) {
    TimeState ringing = timerRunning(60000);
    ringing.ringing = Ringing{Ringing::Kind::focus, kNow - 1000, QStringLiteral("a1")};
    const QList<DayEvent> soon{event("m", kNow + 5 * 60000)};
    const auto call = zoomCall(kNow - 30000);

    auto s = IslandLive::slot(ringing, soon, kNow, call, true);
    EXPECT_EQ(s->kind, K::ringing);
    EXPECT_EQ(s->text, "Break"); // crosswise
    EXPECT_EQ(s->id, "a1");
    s = IslandLive::slot(timerRunning(60000), soon, kNow, call, true);
    EXPECT_EQ(s->kind, K::call);
    EXPECT_EQ(s->text, "Call");
    EXPECT_EQ(s->id, "zoom");
    EXPECT_EQ(IslandLive::slot(timerRunning(60000), soon, kNow, call, false)->text, "");
    s = IslandLive::slot(timerRunning(60000), soon, kNow, std::nullopt, true);
    EXPECT_EQ(s->kind, K::meeting);
    EXPECT_EQ(s->text, "in 5 min");
    EXPECT_EQ(s->title, "Standup m");
    EXPECT_EQ(s->at, kNow + 5 * 60000);
    s = IslandLive::slot(timerRunning(61000), {}, kNow, std::nullopt, true);
    EXPECT_EQ(s->kind, K::timer);
    EXPECT_EQ(s->text, "1:01");
    EXPECT_FALSE(IslandLive::slot(TimeState{}, {}, kNow, std::nullopt, true).has_value());

    struct Ring {
        Ringing::Kind kind;
        const char* text;
    };
    for (Ring r : {Ring{Ringing::Kind::break_, "Focus"}, Ring{Ringing::Kind::timer, "Timer"},
                   Ring{Ringing::Kind::alarm, "Alarm"}}) {
        TimeState t;
        t.ringing = Ringing{r.kind, kNow, std::nullopt};
        EXPECT_EQ(IslandLive::slot(t, {}, kNow, std::nullopt, true)->text, r.text);
    }
}

TEST(IslandLive, MeetingWindow) {
    struct Case {
        const char* what;
        double offset; // start − now
        bool allDay;
        std::optional<bool> free;
        bool takes;
        const char* text;
    };
    const Case cases[] = {
        {"exactly 10 min ahead", 600000, false, {}, true, "in 10 min"},
        {"10 min and 1 ms ahead", 600001, false, {}, false, ""},
        {"began just under 2 min ago", -119999, false, {}, true, "now"},
        {"began exactly 2 min ago", -120000, false, {}, false, ""},
        {"at the start", 0, false, {}, true, "now"},
        {"30 s ahead", 30000, false, {}, true, "in 1 min"},
        {"61 s ahead", 61000, false, {}, true, "in 2 min"},
        {"60 s ahead", 60000, false, {}, true, "in 1 min"},
        {"all day", 60000, true, {}, false, ""},
        {"free", 60000, false, true, false, ""},
        {"busy explicitly", 60000, false, false, true, "in 1 min"},
    };
    for (const Case& c : cases) {
        const QList<DayEvent> events{event("e", kNow + c.offset, c.allDay, c.free)};
        const auto s = IslandLive::slot(TimeState{}, events, kNow, std::nullopt, true);
        EXPECT_EQ(s.has_value(), c.takes) << c.what;
        if (s) {
            EXPECT_EQ(s->text, c.text) << c.what;
        }
    }
    DayEvent broken = event("x", kNow);
    broken.start = "tomorrow";
    EXPECT_FALSE(IslandLive::meeting({broken}, kNow).has_value());
    EXPECT_FALSE(IslandLive::nextChange(TimeState{}, {broken}, kNow, std::nullopt, true).has_value());
    const QList<DayEvent> two{event("late", kNow + 8 * 60000), event("early", kNow + 2 * 60000),
                              event("tie", kNow + 2 * 60000)};
    EXPECT_EQ(IslandLive::meeting(two, kNow)->id, "early");
}

TEST(IslandLive, ProgressAndDrift) {
    IslandLive::Slot meeting{K::meeting, "in 5 min", "m", "t", kNow + 300000};
    EXPECT_DOUBLE_EQ(IslandLive::progress(meeting, {}, kNow), 0.5);
    EXPECT_LT(IslandLive::drift(meeting, {}, kNow), 0);
    EXPECT_EQ(IslandLive::progress(meeting, {}, kNow + 300000), 1);
    meeting.at.reset();
    EXPECT_EQ(IslandLive::progress(meeting, {}, kNow), 1);

    TimeState focus;
    focus.focus.focusMin = 25;
    focus.focus.leftMs = 750000;
    const IslandLive::Slot f{K::focus, "", {}, {}, {}};
    EXPECT_DOUBLE_EQ(IslandLive::progress(f, focus, kNow), 0.5); // paused: from leftMs
    EXPECT_EQ(IslandLive::drift(f, focus, kNow), 0);
    focus.focus.focusMin = 0;
    focus.focus.leftMs = 0.5;
    EXPECT_DOUBLE_EQ(IslandLive::progress(f, focus, kNow), 0.5); // divides by 1
    focus.focus.focusMin = 25;
    focus.focus.endsAt = kNow + 750000;
    EXPECT_NEAR(IslandLive::drift(f, focus, kNow), -1000.0 / 1500000, 1e-12);

    const IslandLive::Slot t{K::timer, "", {}, {}, {}};
    EXPECT_DOUBLE_EQ(IslandLive::progress(t, timerRunning(150000, 600000), kNow), 0.25);
    EXPECT_EQ(IslandLive::progress(t, timerRunning(-5, 600000), kNow), 0);

    TimeState sw;
    sw.stopwatch = {kNow - 59500, 0};
    const IslandLive::Slot w{K::stopwatch, "", {}, {}, {}};
    EXPECT_DOUBLE_EQ(IslandLive::progress(w, sw, kNow), 59.5 / 60);
    EXPECT_DOUBLE_EQ(IslandLive::drift(w, sw, kNow), 1.0 / 60);
    sw.stopwatch = {std::nullopt, 30000};
    EXPECT_EQ(IslandLive::drift(w, sw, kNow), 0);
    EXPECT_EQ(IslandLive::progress({K::call, "", {}, {}, {}}, {}, kNow), 1);
}

TEST(IslandLive, NextChange) {
    struct Case {
        const char* what;
        TimeState state;
        QList<DayEvent> events;
        std::optional<CallState> call;
        bool callTime;
        std::optional<double> want;
    };
    TimeState ringingNow;
    ringingNow.ringing = Ringing{Ringing::Kind::alarm, kNow - 60000, {}};
    TimeState ringingLong;
    ringingLong.ringing = Ringing{Ringing::Kind::alarm, kNow - 6 * 60000, {}};
    TimeState ringingEdge;
    ringingEdge.ringing = Ringing{Ringing::Kind::alarm, kNow - 300000 + 1, {}};
    const Case cases[] = {
        {"nothing", {}, {}, {}, true, std::nullopt},
        {"meeting 3 h ahead", {}, {event("m", kNow + 3 * 3600000)}, {}, true, 3 * 3600000 - 600000},
        {"meeting 5.5 min ahead", {}, {event("m", kNow + 330000)}, {}, true, 30001},
        {"meeting begun 1 min ago", {}, {event("m", kNow - 60000)}, {}, true, 60002},
        {"meeting long over", {}, {event("m", kNow - 3600000)}, {}, true, std::nullopt},
        {"free meeting", {}, {event("m", kNow + 60000, false, true)}, {}, true, std::nullopt},
        {"call minutes", {}, {}, zoomCall(kNow - 90000), true, 30002},
        {"call without minutes", {}, {}, zoomCall(kNow - 90000), false, std::nullopt},
        {"timer second", timerRunning(1500), {}, {}, true, 502},
        {"ringing a minute", ringingNow, {}, {}, true, 240000},
        {"ringing 1 ms before its end", ringingEdge, {}, {}, true, 4},
        {"ringing past its five minutes", ringingLong, {}, {}, true, std::nullopt},
        {"smallest wins", timerRunning(1500), {event("m", kNow + 330000)}, zoomCall(kNow - 90000), true, 502},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IslandLive::nextChange(c.state, c.events, kNow, c.call, c.callTime), c.want) << c.what;
}

TEST(IslandLive, DestinationsAndDigitRoll) {
    using D = IslandLive::Destination;
    EXPECT_EQ(IslandLive::destination(K::meeting, QString("e1"), true), (D{D::Kind::meeting, "e1", "today"}));
    EXPECT_EQ(IslandLive::destination(K::meeting, QString("e1"), false),
              (D{D::Kind::meeting, "e1", "summary"}));
    EXPECT_EQ(IslandLive::destination(K::meeting, std::nullopt, true).kind, D::Kind::panel);
    EXPECT_EQ(IslandLive::destination(K::call, QString("zoom"), true).kind, D::Kind::panel);
    for (K k : {K::ringing, K::focus, K::break_, K::timer, K::stopwatch})
        EXPECT_EQ(IslandLive::destination(k, std::nullopt, true).kind, D::Kind::time);
    EXPECT_EQ(IslandLive::parseKind("break"), K::break_);
    EXPECT_EQ(IslandLive::parseKind("Break"), std::nullopt);

    EXPECT_EQ(DigitRoll::changed("12:59", "13:00"), (QList<int>{1, 3, 4}));
    // Right-aligned, the colon stays in place when the text grows a digit.
    EXPECT_EQ(DigitRoll::changed("9:59", "10:00"), (QList<int>{0, 1, 3, 4}));
    EXPECT_TRUE(DigitRoll::changed("1:00", "1:00").isEmpty());
    EXPECT_EQ(DigitRoll::changed("10:00", "9:59"), (QList<int>{0, 2, 3}));
    EXPECT_TRUE(DigitRoll::changed("1:00", "").isEmpty());
    EXPECT_TRUE(DigitRoll::downward(K::timer));
    EXPECT_FALSE(DigitRoll::downward(K::stopwatch));
    EXPECT_FALSE(DigitRoll::downward(K::meeting));
}
