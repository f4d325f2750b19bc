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

// The pill is as deep as the top panel and drawn at the screen's scale: a top panel that grows
// or shrinks, or a new scale, asks for a rebuild like a resize does.
TEST(NotchScreenWatch, TheTopPanelsDepthAndTheScaleArePartOfTheScreen) {
    const QRect frame(0, 0, 1920, 1080);
    const QString plain = NotchScreenWatch::key(QStringLiteral("DP-1"), frame, QRect(0, 32, 1920, 1048), 1);
    struct Case {
        const char* name;
        QRect available;
        double scale;
        bool same;
    };
    const Case cases[] = {
        {"nothing changed", QRect(0, 32, 1920, 1048), 1, true},
        {"a bottom dock changed", QRect(0, 32, 1920, 1000), 1, true},
        {"the top panel grew", QRect(0, 48, 1920, 1032), 1, false},
        {"the top panel went", frame, 1, false},
        {"twice the scale", QRect(0, 32, 1920, 1048), 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotchScreenWatch::key(QStringLiteral("DP-1"), frame, c.available, c.scale) == plain, c.same)
            << c.name;

    // A change of the available area is heard.
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    NotchScreenWatch watch([&] { return primary; }, [](QScreen*) {});
    watch.settleMs = 60000;
    watch.start();
    EXPECT_FALSE(watch.pending());
    emit primary->availableGeometryChanged(primary->availableGeometry());
    EXPECT_TRUE(watch.pending());
}
