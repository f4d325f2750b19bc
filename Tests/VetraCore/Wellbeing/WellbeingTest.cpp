#include "VetraCore/Support/Clock.h"
#include "VetraCore/Wellbeing/NudgeClock.h"
#include "VetraCore/Wellbeing/Wellbeing.h"

#include <gtest/gtest.h>
#include <type_traits>

using namespace vetra;

namespace {

const LocalCal berlin(QByteArrayLiteral("Europe/Berlin"));
double at(int day, int hour, int minute = 0) { return berlin.make(2025, 2, day, hour, minute, 0); } // March 2025

WellbeingSettings allOn() {
    WellbeingSettings s;
    s.started = true;
    s.eyes = true;
    return s;
}

} // namespace

// The day count and the instant cannot be swapped: that call does not compile.
static_assert(std::is_invocable_v<decltype(&vetra::addDays), const LocalCal&, Instant, DayCount>);
static_assert(!std::is_invocable_v<decltype(&vetra::addDays), const LocalCal&, DayCount, Instant>);
static_assert(!std::is_convertible_v<double, Instant> && !std::is_convertible_v<int, DayCount>);

TEST(Wellbeing, SettingsJSON) {
    const WellbeingSettings d;
    EXPECT_EQ(d.toJSON().write().value_or(QByteArray()),
              QByteArray(R"({"eyes":false,"eyesEvery":20,"goal":8,"hours":"09:00-21:00","stand":true,)"
                         R"("standEvery":50,"started":false,"unit":"glasses","water":true,"waterEvery":60})"));
    EXPECT_EQ(WellbeingSettings::fromJSON(*JSONValue::parse(QByteArray("{}"))), d);
    auto started = WellbeingSettings::fromJSON(*JSONValue::parse(QByteArray(R"({"started": true})")));
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->started);
    EXPECT_FALSE(WellbeingSettings::fromJSON(*JSONValue::parse(QByteArray(R"({"unit": "cups"})"))));
    EXPECT_FALSE(WellbeingSettings::fromJSON(*JSONValue::parse(QByteArray(R"({"goal": "8"})"))));
}

// The unit's name is stored in the settings file, and a nudge's names its ask on the pill
// ("wellbeing-water"): they never change.
TEST(Wellbeing, StoredNamesOfNudgesAndUnits) {
    const struct {
        Nudge nudge;
        const char* text;
    } nudges[] = {{Nudge::water, "water"}, {Nudge::stand, "stand"}, {Nudge::eyes, "eyes"}};
    for (const auto& c : nudges) EXPECT_EQ(rawValue(c.nudge), QLatin1String(c.text));
    const struct {
        WaterUnit unit;
        const char* text;
    } units[] = {{WaterUnit::glasses, "glasses"}, {WaterUnit::ml, "ml"}, {WaterUnit::oz, "oz"}};
    for (const auto& c : units) {
        EXPECT_EQ(rawValue(c.unit), QLatin1String(c.text));
        EXPECT_EQ(parseWaterUnit(QLatin1String(c.text)), c.unit);
    }
    EXPECT_EQ(parseWaterUnit(QStringLiteral("cups")), std::nullopt);
    EXPECT_EQ(parseWaterUnit(QStringLiteral("OZ")), std::nullopt);
}

TEST(Wellbeing, Hours) {
    struct Case {
        int from, to;
        const char* hours;
    } cases[] = {{-3, 40, "00:00-23:00"}, {22, 5, "22:00-23:00"}, {25, 0, "22:00-23:00"}, {8, 8, "08:00-09:00"}};
    for (const auto& c : cases) {
        WellbeingSettings s;
        s.setHours(c.from, c.to);
        EXPECT_EQ(s.hours, QString::fromUtf8(c.hours)) << c.from << "-" << c.to;
    }
    WellbeingSettings s;
    s.hours = QString();
    EXPECT_EQ(s.fromHour(), 9);
    EXPECT_EQ(s.toHour(), 21);
    s.hours = QStringLiteral("09:00-");
    EXPECT_EQ(s.toHour(), 9);
    s.hours = QStringLiteral("07:30-18:45");
    EXPECT_EQ(s.fromHour(), 7);
    EXPECT_EQ(s.toHour(), 18);
}

TEST(Wellbeing, ActiveHoursSpanMidnight) {
    struct Case {
        const char* hours;
        int hour, minute;
        bool inside;
    } cases[] = {{"22:00-02:00", 23, 0, true},  {"22:00-02:00", 1, 30, true},  {"22:00-02:00", 2, 0, true},
                 {"22:00-02:00", 2, 1, false},  {"22:00-02:00", 12, 0, false}, {"09:00-21:00", 21, 0, true},
                 {"09:00-21:00", 21, 5, false}, {"09:00-21:00", 8, 59, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ActiveHours::inside(QString::fromUtf8(c.hours), berlin, at(10, c.hour, c.minute)), c.inside)
            << c.hours << " at " << c.hour << ":" << c.minute;
}

TEST(Water, LogRules) {
    WaterLog log{QStringLiteral("2025-03-09"), 5, {QStringLiteral("2025-03-08")}};
    const WaterLog rolled = Water::rolled(log, at(10, 9), berlin);
    EXPECT_EQ(rolled, (WaterLog{QStringLiteral("2025-03-10"), 0, {QStringLiteral("2025-03-08")}}));
    EXPECT_EQ(Water::rolled(rolled, at(10, 20), berlin), rolled);

    WaterLog today{QStringLiteral("2025-03-10"), 7, {}};
    today = Water::add(today, 1, 8, at(10, 12), berlin);
    EXPECT_EQ(today.met, QStringList{QStringLiteral("2025-03-10")});
    today = Water::add(today, -1, 8, at(10, 12), berlin);
    EXPECT_TRUE(today.met.isEmpty());
    EXPECT_EQ(Water::add(today, 200, 8, at(10, 12), berlin).glasses, 99);
    EXPECT_EQ(Water::add({QStringLiteral("2025-03-10"), 2, {}}, -5, 8, at(10, 12), berlin).glasses, 0);
    EXPECT_EQ(Water::settle({QStringLiteral("d"), 1, {}}, 0).met, QStringList{QStringLiteral("d")});
    EXPECT_TRUE(Water::settle({QStringLiteral("d"), 0, {}}, 0).met.isEmpty());

    WaterLog full{QStringLiteral("new"), 9, {}};
    for (int i = 0; i < 450; ++i) full.met << QStringLiteral("old%1").arg(i);
    const WaterLog settled = Water::settle(full, 8);
    EXPECT_EQ(settled.met.size(), 400);
    EXPECT_EQ(settled.met.last(), QStringLiteral("new"));
}

TEST(Water, StreakAcrossAMonth) {
    const double feb2 = berlin.make(2025, 1, 2, 10, 0, 0);
    WaterLog log{QStringLiteral("2025-02-02"), 0, {QStringLiteral("2025-01-31"), QStringLiteral("2025-02-01"), QStringLiteral("2025-02-02")}};
    EXPECT_EQ(Water::streak(log, feb2, berlin), 3);
    log.met.removeLast();
    EXPECT_EQ(Water::streak(log, feb2, berlin), 2) << "today is not over";
    log.met = {QStringLiteral("2025-01-30"), QStringLiteral("2025-02-01")};
    EXPECT_EQ(Water::streak(log, feb2, berlin), 1) << "a gap ends it";
    EXPECT_EQ(Water::streak({}, feb2, berlin), 0);
}

TEST(Water, ProgressAndAmounts) {
    EXPECT_EQ(Water::progress(4, 8), 0.5);
    EXPECT_EQ(Water::progress(9, 8), 1);
    EXPECT_EQ(Water::progress(3, 0), 1);
    struct Case {
        int glasses;
        WaterUnit unit;
        const char* text;
    } cases[] = {{4, WaterUnit::ml, "1 L"},  {5, WaterUnit::ml, "1.25 L"},          {3, WaterUnit::ml, "750 ml"},
                 {6, WaterUnit::ml, "1.5 L"}, {1, WaterUnit::glasses, "1 glass"}, {0, WaterUnit::glasses, "0 glasses"},
                 {0, WaterUnit::oz, "0 oz"}, {1, WaterUnit::oz, "8 oz"},            {2, WaterUnit::oz, "17 oz"},
                 {8, WaterUnit::oz, "68 oz"}};
    for (const auto& c : cases) EXPECT_EQ(Water::amount(c.glasses, c.unit), QString::fromUtf8(c.text)) << c.text;
}

TEST(NudgeClock, ResetFollowsTheWindow) {
    const auto s = allOn();
    struct Case {
        double now;
        double water, stand, eyes;
    } cases[] = {
        {at(10, 8), at(10, 9), at(10, 9, 50), at(10, 9, 20)},
        {at(10, 7, 30), at(10, 10), at(10, 9, 50), at(10, 9, 20)},
        {at(10, 20), at(10, 21), at(10, 20, 50), at(10, 20, 20)},
        {at(10, 20, 30), at(11, 10), at(11, 9, 50), at(10, 20, 50)},
    };
    for (const auto& c : cases) {
        const auto due = NudgeClock::reset(s, c.now, berlin);
        EXPECT_EQ(due.at(Nudge::water), c.water);
        EXPECT_EQ(due.at(Nudge::stand), c.stand);
        EXPECT_EQ(due.at(Nudge::eyes), c.eyes);
    }
    EXPECT_TRUE(NudgeClock::reset(WellbeingSettings{}, at(10, 8), berlin).empty());
    const auto empty = NudgeClock::tick({}, at(10, 10), NudgeClock::Block::none, WellbeingSettings{}, berlin);
    EXPECT_TRUE(empty.due.empty());
    EXPECT_FALSE(empty.fire);
    EXPECT_FALSE(empty.wake);
}

TEST(NudgeClock, TicksFireOneAndStaggerTheRest) {
    WellbeingSettings s = allOn();
    s.eyes = false;
    using NudgeClock::Block;
    auto t = NudgeClock::tick({{Nudge::water, at(10, 10)}, {Nudge::stand, at(10, 10)}}, at(10, 10), Block::none, s, berlin);
    EXPECT_EQ(t.fire, Nudge::stand);
    EXPECT_EQ(t.due.at(Nudge::stand), at(10, 10, 50));
    EXPECT_EQ(t.due.at(Nudge::water), at(10, 10, 2));

    t = NudgeClock::tick({{Nudge::water, at(10, 9, 59)}, {Nudge::stand, at(10, 10)}}, at(10, 10, 1), Block::none, s, berlin);
    EXPECT_EQ(t.fire, Nudge::water);
    EXPECT_EQ(t.due.at(Nudge::water), at(10, 11, 1));
    EXPECT_EQ(t.due.at(Nudge::stand), at(10, 10, 3));

    t = NudgeClock::tick({{Nudge::water, at(10, 10)}, {Nudge::stand, at(10, 11)}}, at(10, 10), Block::focus, s, berlin);
    EXPECT_FALSE(t.fire);
    EXPECT_EQ(t.due.at(Nudge::water), at(10, 10));
    EXPECT_EQ(t.wake, at(10, 10, 5));

    s.eyes = true;
    t = NudgeClock::tick({{Nudge::water, at(10, 10, 10)}, {Nudge::stand, at(10, 10, 40)}, {Nudge::eyes, at(10, 9, 55)}},
                         at(10, 10), Block::away, s, berlin);
    EXPECT_FALSE(t.fire);
    EXPECT_EQ(t.due.at(Nudge::eyes), at(10, 10, 20));
    EXPECT_EQ(t.due.at(Nudge::stand), at(10, 10, 50));
    EXPECT_EQ(t.wake, at(10, 10, 10));

    t = NudgeClock::tick({{Nudge::water, at(10, 21, 50)}}, at(10, 22), Block::none, s, berlin);
    EXPECT_FALSE(t.fire);
    EXPECT_EQ(t.due.at(Nudge::water), at(11, 10));
}

TEST(NudgeClock, AnswersMoveOneNudge) {
    const auto s = allOn();
    const NudgeClock::Due due{{Nudge::water, at(10, 11)}, {Nudge::stand, at(10, 11)}, {Nudge::eyes, at(10, 11)}};
    EXPECT_EQ(NudgeClock::snooze(due, Nudge::eyes, at(10, 20, 50)).at(Nudge::eyes), at(10, 21, 5));
    EXPECT_EQ(NudgeClock::done(due, Nudge::water, at(10, 10), s, berlin).at(Nudge::water), at(10, 11));
    const auto rested = NudgeClock::rested(due, at(10, 10), s, berlin);
    EXPECT_EQ(rested.at(Nudge::water), at(10, 11));
    EXPECT_EQ(rested.at(Nudge::stand), at(10, 10, 50));
    EXPECT_EQ(rested.at(Nudge::eyes), at(10, 10, 20));
}

TEST(NudgeClock, AShortWindowMovesTheNudgeOnByADay) {
    WellbeingSettings s = allOn();
    s.hours = QStringLiteral("09:00-10:00");
    s.waterEvery = 90;
    EXPECT_EQ(NudgeClock::reset(s, at(10, 8), berlin).at(Nudge::water), at(10, 9, 30));
    EXPECT_EQ(NudgeClock::next(Nudge::water, at(10, 9, 30), s, berlin), at(11, 10, 30));
}
