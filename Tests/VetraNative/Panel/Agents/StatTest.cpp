// The detail's figures roll their changed digits.
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

using namespace vetra;

// A stat rolls along the kit's spring while on view; a still skin changes it at once.
TEST(Stat, RollsItsFigureWhereThePanelAnimates) {
    double media = 100;
    FrameClock::shared().setTimeSource([&] { return media; });
    Stat stat(QStringLiteral("12"), QStringLiteral("turns"));
    stat.resize(120, 50);
    stat.show();
    stat.set(QStringLiteral("13"), QStringLiteral("turns"));
    EXPECT_TRUE(stat.roll()->rolling());
    EXPECT_NEAR(stat.roll()->progress(), 0, 1e-6);
    EXPECT_EQ(stat.roll()->previous(), QStringLiteral("12"));
    media += 0.05;
    FrameClock::shared().tick();
    EXPECT_GT(stat.roll()->progress(), 0.02);
    media += 3;
    FrameClock::shared().tick();
    EXPECT_FALSE(stat.roll()->rolling());

    Theme::setSkin(Skin::eink);
    stat.set(QStringLiteral("14"), QStringLiteral("turns"));
    EXPECT_FALSE(stat.roll()->rolling());
    EXPECT_EQ(stat.roll()->text(), QStringLiteral("14"));
    Theme::setSkin(Skin::og);
    FrameClock::shared().setTimeSource({});
}
