// The visibility over a hand-driven ScreenSleep: the screens' sleep as the state listeners and
// the wake listeners hear it, without a bus.
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/System/Visibility.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(Visibility, WakingIsToldToTheWakeListenersAfterTheStateListeners) {
    ScreenSleep screens;
    Visibility::Deps d;
    d.screens = &screens;
    d.offscreen = true;
    Visibility v(std::move(d));
    QStringList heard;
    const Subscription state = v.addListener([&] { heard << (v.state().screensOn ? "on" : "off"); });
    const Subscription wake = v.addWakeListener([&] { heard << "woke"; });

    emit screens.sleeping(true);
    EXPECT_FALSE(v.state().screensOn);
    emit screens.saverActive(true);
    emit screens.sleeping(false);
    EXPECT_FALSE(v.state().screensOn) << "the saver still runs";
    emit screens.saverActive(false);
    EXPECT_TRUE(v.state().screensOn);
    // A plain night: the screens come on first, then the timers hear of the wake.
    emit screens.sleeping(true);
    emit screens.sleeping(false);
    EXPECT_EQ(heard, (QStringList{"off", "woke", "on", "off", "on", "woke"}));
}
