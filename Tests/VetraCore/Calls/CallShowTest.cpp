#include "VetraCore/Calls/CallShow.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(CallShow, DefaultsShowCallsInBrowsersWithMinutes) {
    const CallShow s;
    EXPECT_TRUE(s.notch);
    EXPECT_TRUE(s.browsers);
    EXPECT_EQ(s.pill, CallPill::time);
    EXPECT_TRUE(showsMinutes(CallPill::time));
    EXPECT_FALSE(showsMinutes(CallPill::clock));
    EXPECT_TRUE(showsClock(CallPill::clock));
    EXPECT_EQ(callPillStoreKey, "callPill");
}

TEST(CallShow, ParseStoredPillWithLegacyKey) {
    struct Case {
        std::optional<QString> raw;
        std::optional<bool> legacy;
        CallPill want;
    };
    const Case cases[] = {
        {QStringLiteral("clock"), std::nullopt, CallPill::clock},
        {QStringLiteral("icon"), true, CallPill::icon},
        {std::nullopt, false, CallPill::icon},
        {QStringLiteral("Clock"), true, CallPill::time},
        {QStringLiteral("bogus"), false, CallPill::icon},
        {std::nullopt, std::nullopt, CallPill::time},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCallPill(c.raw, c.legacy), c.want) << c.raw.value_or("<none>").toStdString();
    for (CallPill p : allCallPills)
        EXPECT_EQ(parseCallPill(rawValue(p)), p);
    EXPECT_EQ(parseCallPill(QStringLiteral("TIME")), std::nullopt);
}
