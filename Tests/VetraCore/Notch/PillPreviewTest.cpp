#include "VetraCore/Notch/PillPreview.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::PillPreview;

TEST(PillPreview, ScriptsEndAndTheirRawNames) {
    for (Setting s : allSettings) {
        const QList<Step> steps = script(s);
        ASSERT_GE(steps.size(), 2) << rawValue(s).toStdString();
        EXPECT_EQ(steps.first().at, 0);
        EXPECT_FALSE(steps.last().demo.has_value());
        for (qsizetype i = 1; i < steps.size(); ++i)
            EXPECT_LT(steps[i - 1].at, steps[i].at);
        EXPECT_EQ(parseSetting(rawValue(s)), s);
    }
    EXPECT_EQ(rawValue(Setting::hideFullscreen), "hideFullscreen");
    EXPECT_EQ(parseSetting("Width"), std::nullopt);
    // A value past the last case reads as no name rather than past the end of the names.
    EXPECT_EQ(rawValue(static_cast<Setting>(allSettings.size())), QString());
    EXPECT_EQ(script(Setting::callPill).first().demo->call, true);
    EXPECT_EQ(script(Setting::headphones).last().at, 2600);
    EXPECT_EQ(script(Setting::look).first().demo, (Demo{true, 2, true, false, false, false, false, false}));
}

TEST(PillPreview, WidthScriptAlongTheRun) {
    const PillPreview::Run run = PillPreview::Run::of(Setting::width, 10000);
    struct Case {
        double now;
        std::optional<Demo> want;
    };
    Demo music;
    music.music = true;
    Demo oneMore = music;
    oneMore.agents = 1;
    const Case cases[] = {
        {9000, music}, // before the first step: its demo
        {10000, music},         {10699, music},        {10700, oneMore},      {12500, music},
        {13200, Demo::empty()}, {13500, std::nullopt}, {20000, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run.demo(c.now), c.want) << c.now;
    EXPECT_EQ(run.next(10000), 10700);
    EXPECT_EQ(run.next(10700), 12500); // exactly at a step: the following one
    EXPECT_EQ(run.next(13500), std::nullopt);
    EXPECT_EQ(run.endsAt(), 13500);
    EXPECT_EQ(PillPreview::Run{}.endsAt(), 0);
    EXPECT_EQ(PillPreview::Run{}.demo(5), std::nullopt);
}

TEST(PillPreview, MotionAndHidingScripts) {
    const PillPreview::Run motion = PillPreview::Run::of(Setting::motion, 0);
    EXPECT_TRUE(motion.demo(0)->open);
    EXPECT_FALSE(motion.demo(1300)->open);
    EXPECT_TRUE(motion.demo(1900)->peek);
    const PillPreview::Run hide = PillPreview::Run::of(Setting::hideSharing, 0);
    EXPECT_FALSE(hide.demo(499)->tucked);
    EXPECT_TRUE(hide.demo(500)->tucked);
    EXPECT_FALSE(hide.demo(1800)->tucked);
    EXPECT_EQ(hide.demo(2600), std::nullopt);
}
