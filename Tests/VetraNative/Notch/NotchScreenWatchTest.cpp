#include "VetraNative/Notch/NotchScreenWatch.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>

using namespace vetra;

// No screen at launch: nothing is built, but the watch is in place, so the notch is built
// when a screen appears, once per burst, and not again while nothing that matters changes.
TEST(NotchScreenWatch, ANotchWithoutAScreenAtLaunchIsBuiltWhenOneAppears) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    QScreen* current = nullptr;
    QList<QScreen*> built;
    NotchScreenWatch watch([&] { return current; }, [&](QScreen* s) { built << s; });
    watch.settleMs = 20;
    watch.start();
    EXPECT_TRUE(built.isEmpty());

    current = primary;
    emit qGuiApp->screenAdded(primary);
    emit qGuiApp->primaryScreenChanged(primary);
    ASSERT_TRUE(test::waitFor([&] { return !built.isEmpty(); }, 3000));
    test::turnTheLoop();
    EXPECT_EQ(built, QList<QScreen*>{primary});

    // The same screen with the same geometry: no rebuild.
    emit qGuiApp->primaryScreenChanged(primary);
    test::turnTheLoop();
    EXPECT_EQ(built.size(), 1);
    // The screens going away leave the window as it was.
    current = nullptr;
    emit qGuiApp->screenRemoved(primary);
    test::turnTheLoop();
    EXPECT_EQ(built.size(), 1);
}

TEST(NotchScreenWatch, AScreenPresentAtLaunchIsBuiltAtOnce) {
    QScreen* primary = QGuiApplication::primaryScreen();
    int builds = 0;
    NotchScreenWatch watch([&] { return primary; }, [&](QScreen*) { ++builds; });
    watch.start();
    EXPECT_EQ(builds, 1);
}
