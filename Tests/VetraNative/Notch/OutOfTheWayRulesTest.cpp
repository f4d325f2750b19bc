#include "VetraNative/Notch/OutOfTheWayWatch.h"

#include <gtest/gtest.h>

using namespace vetra;

// Two monitors side by side; the notch lives on the left one.
TEST(OutOfTheWayRules, OnlyAWindowOnTheNotchScreenTucksThePill) {
    const QRect notch(0, 0, 1920, 1080);
    struct Case {
        const char* name;
        bool fullscreen;
        std::optional<QRect> frame;
        bool fills;
    };
    const Case cases[] = {
        {"full screen on the notch screen", true, QRect(0, 0, 1920, 1080), true},
        {"full screen on the other monitor", true, QRect(1920, 0, 2560, 1440), false},
        {"full screen, frame not known", true, std::nullopt, true},
        {"a frame covering the notch screen", false, QRect(-4, -4, 1928, 1088), true},
        {"a frame covering only the other monitor", false, QRect(1920, 0, 2560, 1440), false},
        {"a large window, not full screen", false, QRect(0, 40, 1920, 1040), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutOfTheWayWatch::fillsScreen(c.fullscreen, c.frame, notch), c.fills) << c.name;
}
