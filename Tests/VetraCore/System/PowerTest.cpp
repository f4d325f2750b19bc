#include "VetraCore/System/Power.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

QVariantMap battery(qint64 current, qint64 max, bool onAC, bool charging = false) {
    return {{QStringLiteral("Type"), QStringLiteral("InternalBattery")},
            {QStringLiteral("Current Capacity"), current},
            {QStringLiteral("Max Capacity"), max},
            {QStringLiteral("Is Charging"), charging},
            {QStringLiteral("Power Source State"), onAC ? QStringLiteral("AC Power") : QStringLiteral("Battery Power")}};
}

PowerReading at(int percent, bool onAC) {
    PowerReading r;
    r.percent = percent;
    r.onAC = onAC;
    return r;
}

} // namespace

TEST(PowerReading, PercentRoundsHalvesAwayFromZeroAndClamps) {
    struct Case {
        qint64 current, max;
        int percent;
    } cases[] = {{1, 200, 1}, {199, 200, 100}, {300, 200, 100}, {0, 50, 0}, {50, 100, 50}};
    for (const auto& c : cases) {
        const auto r = PowerReading::parse(battery(c.current, c.max, false));
        ASSERT_TRUE(r) << c.current << "/" << c.max;
        EXPECT_EQ(r->percent, c.percent) << c.current << "/" << c.max;
    }
}

TEST(PowerReading, DescriptionsThatAreNotABatteryGiveNothing) {
    auto noMax = battery(10, 100, false);
    noMax.remove(QStringLiteral("Max Capacity"));
    auto zeroMax = battery(10, 0, false);
    auto ups = battery(10, 100, false);
    ups[QStringLiteral("Type")] = QStringLiteral("UPS");
    auto textCurrent = battery(10, 100, false);
    textCurrent[QStringLiteral("Current Capacity")] = QStringLiteral("10");
    for (const auto& d : {QVariantMap{}, noMax, zeroMax, ups, textCurrent}) EXPECT_FALSE(PowerReading::parse(d));
}

TEST(PowerReading, MinutesArePresentOnlyWhenPositiveAndFullOnlyWhileCharging) {
    auto d = battery(50, 100, true, true);
    d[QStringLiteral("Time to Full Charge")] = 0;
    d[QStringLiteral("Time to Empty")] = -1;
    auto r = PowerReading::parse(d);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->minutesToFull);
    EXPECT_FALSE(r->minutesToEmpty);
    d[QStringLiteral("Time to Full Charge")] = 65;
    EXPECT_EQ(PowerReading::parse(d)->minutesToFull, 65);
    d[QStringLiteral("Is Charging")] = false;
    EXPECT_FALSE(PowerReading::parse(d)->minutesToFull);
    d[QStringLiteral("Time to Empty")] = 120;
    EXPECT_EQ(PowerReading::parse(d)->minutesToEmpty, 120);
}

TEST(PowerRules, EventsFollowTheTable) {
    struct Case {
        std::optional<PowerReading> from;
        PowerReading to;
        QList<PowerEvent> events;
    } cases[] = {
        {std::nullopt, at(4, false), {}},
        {at(25, false), at(4, false), {PowerEvent::low(5)}},
        {at(21, false), at(20, false), {PowerEvent::low(20)}},
        {at(20, false), at(19, false), {}},
        {at(20, false), at(9, false), {PowerEvent::low(10)}},
        {at(12, true), at(10, false), {PowerEvent::unplugged(), PowerEvent::low(10)}},
        {at(11, false), at(9, true), {PowerEvent::plugged()}},
        {at(50, true), at(40, true), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PowerRules::events(c.from, c.to), c.events)
            << (c.from ? c.from->percent : -1) << " -> " << c.to.percent;
    }
}

TEST(PowerRules, DurationAndSentence) {
    EXPECT_EQ(PowerRules::duration(45), QStringLiteral("45m"));
    EXPECT_EQ(PowerRules::duration(60), QStringLiteral("1h 0m"));
    EXPECT_EQ(PowerRules::duration(65), QStringLiteral("1h 5m"));
    EXPECT_EQ(PowerRules::duration(135), QStringLiteral("2h 15m"));

    PowerReading r = at(100, true);
    EXPECT_EQ(PowerRules::sentence(r), QStringLiteral("Charged"));
    r.percent = 80;
    EXPECT_EQ(PowerRules::sentence(r), QStringLiteral("Plugged in, not charging"));
    r.charging = true;
    EXPECT_EQ(PowerRules::sentence(r), QStringLiteral("Charging"));
    r.minutesToFull = 65;
    EXPECT_EQ(PowerRules::sentence(r), QStringLiteral("Charging, full in 1h 5m"));
    r = at(40, false);
    EXPECT_EQ(PowerRules::sentence(r), QStringLiteral("On battery"));
    r.minutesToEmpty = 135;
    EXPECT_EQ(PowerRules::sentence(r), QStringLiteral("On battery, 2h 15m left"));
}

TEST(PowerRules, PeekNamesTheMarkNotThePercentage) {
    PowerReading r = at(19, false);
    EXPECT_EQ(PowerRules::peek(PowerEvent::low(20), r),
              std::make_pair(QStringLiteral("Battery at 20%"), QStringLiteral("Plug in soon")));
    r.minutesToEmpty = 45;
    EXPECT_EQ(PowerRules::peek(PowerEvent::low(20), r).second, QStringLiteral("45m left, plug in soon"));
    EXPECT_EQ(PowerRules::peek(PowerEvent::unplugged(), r),
              std::make_pair(QStringLiteral("On battery, 19%"), QStringLiteral("45m left")));
    r.minutesToEmpty.reset();
    EXPECT_EQ(PowerRules::peek(PowerEvent::unplugged(), r).second, QStringLiteral("Off the charger"));
    r = at(30, true);
    EXPECT_EQ(PowerRules::peek(PowerEvent::plugged(), r),
              std::make_pair(QStringLiteral("Charging, 30%"), QStringLiteral("On the charger")));
    r.minutesToFull = 60;
    EXPECT_EQ(PowerRules::peek(PowerEvent::plugged(), r).second, QStringLiteral("Full in 1h 0m"));
}
