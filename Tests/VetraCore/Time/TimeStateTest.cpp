#include "VetraCore/Time/TimeState.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal kBerlin(QByteArrayLiteral("Europe/Berlin"));
// Wednesday 2026-12-16 08:00 in Berlin.
const double kWed8 = kBerlin.make(2026, 11, 16, 8, 0, 0);

TimeState read(const char* json) {
    return TimeTool::load(QByteArray(json), kWed8, kBerlin);
}

} // namespace

TEST(TimeFile, UnusableBytesGiveTheDefault) {
    const TimeState def = TimeTool::defaultState(kWed8, kBerlin);
    EXPECT_EQ(def.focus.day, "2026-12-16");
    EXPECT_EQ(def.focus.leftMs, 1500000);
    EXPECT_EQ(def.timer.durationMs, 300000);
    for (const auto& bytes : {std::optional<QByteArray>(), std::optional(QByteArray("[1,2]")),
                              std::optional(QByteArray("{}")), std::optional(QByteArray("{nope"))})
        EXPECT_EQ(TimeTool::load(bytes, kWed8, kBerlin), def);
}

TEST(TimeFile, FocusFieldsAreClamped) {
    struct Case {
        const char* json;
        qint64 focusMin, breakMin;
        double leftMs;
        qint64 sessions;
    };
    const Case cases[] = {
        {R"({"focus":{"focusMin":500}})", 180, 10, 10800000, 0},
        {R"({"focus":{"focusMin":30,"breakMin":0}})", 30, 1, 1800000, 0},
        {R"({"focus":{"leftMs":99999999}})", 25, 5, 1500000, 0},
        {R"({"focus":{"leftMs":-4}})", 25, 5, 0, 0},
        {R"({"focus":{"sessions":150}})", 25, 5, 1500000, 99},
        {R"({"focus":{"sessions":true}})", 25, 5, 1500000, 0},
        {R"({"focus":{"phase":"break","breakMin":7,"leftMs":1e12}})", 25, 7, 420000, 0},
        {R"({"focus":"not an object"})", 25, 5, 1500000, 0},
    };
    for (const auto& c : cases) {
        const TimeState s = read(c.json);
        EXPECT_EQ(s.focus.focusMin, c.focusMin) << c.json;
        EXPECT_EQ(s.focus.breakMin, c.breakMin) << c.json;
        EXPECT_EQ(s.focus.leftMs, c.leftMs) << c.json;
        EXPECT_EQ(s.focus.sessions, c.sessions) << c.json;
    }
}

TEST(TimeFile, StopwatchAndTimer) {
    const TimeState s = read(R"({"stopwatch":{"laps":[1000,-5,"x",true,2000],"startedAt":9e15,"baseMs":1e20},
                                "timer":{"durationMs":2000,"leftMs":9000,"endsAt":0}})");
    EXPECT_EQ(s.stopwatch.laps, (QList<double>{1000, 2000}));
    EXPECT_EQ(s.stopwatch.startedAt, kWed8);
    EXPECT_EQ(s.stopwatch.baseMs, 3600000000.0);
    EXPECT_EQ(s.timer.durationMs, 5000);
    EXPECT_EQ(s.timer.leftMs, 5000);
    EXPECT_FALSE(s.timer.endsAt);

    QByteArray many = "{\"stopwatch\":{\"laps\":[";
    for (int i = 0; i < 120; ++i) many += QByteArray::number(i) + (i < 119 ? "," : "");
    many += "]}}";
    const TimeState m = TimeTool::load(many, kWed8, kBerlin);
    ASSERT_EQ(m.stopwatch.laps.size(), 99);
    EXPECT_EQ(m.stopwatch.laps.first(), 21);
}

TEST(TimeFile, Alarms) {
    QByteArray json = R"({"alarms":[{"hour":5},)";
    for (int i = 0; i < 14; ++i)
        json += "{\"id\":\"a" + QByteArray::number(i) + "\",\"hour\":25.4,\"minute\":-3,\"days\":[1,1,7,2.5,3]," +
                (i == 0 ? "\"on\":false,\"nextAt\":5," : "") + (i == 1 ? "\"on\":\"yes\"," : "") +
                "\"label\":\"" + QByteArray(50, 'x') + "\"}" + (i < 13 ? "," : "");
    json += "]}";
    const TimeState s = TimeTool::load(json, kWed8, kBerlin);
    ASSERT_EQ(s.alarms.size(), 11); // the first 12 elements looked at, one of them without an id
    EXPECT_EQ(s.alarms[0].id, "a0");
    EXPECT_EQ(s.alarms[0].hour, 23);
    EXPECT_EQ(s.alarms[0].minute, 0);
    EXPECT_EQ(s.alarms[0].days, (QList<qint64>{1, 3}));
    EXPECT_EQ(s.alarms[0].label.size(), 40);
    EXPECT_FALSE(s.alarms[0].on);
    EXPECT_FALSE(s.alarms[0].nextAt);
    EXPECT_TRUE(s.alarms[1].on);
    // Wednesday 23:00 is later today.
    EXPECT_EQ(s.alarms[1].nextAt, kBerlin.make(2026, 11, 16, 23, 0, 0));
}

TEST(TimeFile, Ringing) {
    EXPECT_EQ(read(R"({"ringing":{"kind":"alarm","at":5,"alarmId":"a1","label":3}})").ringing,
              (Ringing{Fired::Kind::alarm, 5, QStringLiteral("a1"), std::nullopt}));
    EXPECT_FALSE(read(R"({"ringing":{"kind":"bell","at":5}})").ringing);
    EXPECT_FALSE(read(R"({"ringing":{"kind":"timer"}})").ringing);
}

TEST(TimeFile, EncodedStateReadsBackEqual) {
    TimeState s = TimeTool::defaultState(kWed8, kBerlin);
    s.mode = TimeState::Mode::stopwatch;
    s.focus.endsAt = kWed8 + 1000;
    s.stopwatch = {kWed8 - 10, 5, {1, 2}};
    s.alarms.append(Alarm{QStringLiteral("a1"), 6, 30, QStringLiteral("Run"), true, {1, 3}, kWed8 + 9, kWed8 + 4});
    s.ringing = Ringing{Fired::Kind::alarm, kWed8, QStringLiteral("a1"), QStringLiteral("Run")};
    EXPECT_EQ(TimeTool::load(TimeTool::fileBytes(s), kWed8, kBerlin), s);
}

TEST(TimeRules, NextAlarmAndHelpers) {
    EXPECT_EQ(TimeTool::nextAlarmAt(7, 0, {}, kWed8, kBerlin), kBerlin.make(2026, 11, 17, 7, 0, 0));
    EXPECT_EQ(TimeTool::nextAlarmAt(9, 0, {3}, kWed8, kBerlin), kBerlin.make(2026, 11, 16, 9, 0, 0));
    EXPECT_EQ(TimeTool::nextAlarmAt(7, 0, {3}, kWed8, kBerlin), kBerlin.make(2026, 11, 23, 7, 0, 0));
    // Across the end of the month and a change to summer time (Berlin, 29 March 2026).
    const double sat = kBerlin.make(2026, 2, 28, 8, 0, 0);
    EXPECT_EQ(TimeTool::nextAlarmAt(7, 0, {}, sat, kBerlin), kBerlin.make(2026, 2, 29, 7, 0, 0));
    EXPECT_EQ(kBerlin.parts(TimeTool::nextAlarmAt(7, 0, {}, sat, kBerlin)).hour, 7);
    EXPECT_EQ(TimeTool::cleanDays({3, 1, 9, 1, -2}), (QList<qint64>{1, 3}));
    EXPECT_EQ(TimeTool::cleanDays({6, 0, 6}), (QList<qint64>{0, 6}));
    const QString first = TimeTool::newAlarmId(1000, {});
    EXPECT_EQ(first, "a" + QString::number(1000, 36));
    EXPECT_EQ(TimeTool::newAlarmId(1000, {Alarm{first}}), "a" + QString::number(1001, 36));
    struct Step {
        qint64 minutes, step, want;
    };
    for (const Step c : {Step{27, 1, 30}, Step{27, -1, 25}, Step{180, 1, 180}, Step{7, 0, 7}, Step{3, 0, 5}})
        EXPECT_EQ(TimeTool::focusStepped(c.minutes, c.step), c.want) << c.minutes << " " << c.step;
}
