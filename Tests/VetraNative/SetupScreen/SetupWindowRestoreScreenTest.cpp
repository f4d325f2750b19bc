// The setup window, minimized through the window manager, comes back when the app opens Setup
// again (the Usage tile's "Plan and exact limits", "Open setup"): it shows on the screen, as the
// root window's framebuffer reads it, and is no longer minimized.
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "Support/TempDir.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

// The share of the window's sidebar the screen shows in the sidebar's own ground.
double shownShare(QWidget* window) {
    const QRect sidebar(window->mapToGlobal(QPoint(12, 160)), QSize(200, std::max(40, window->height() - 260)));
    const QRect area = sidebar.intersected(QRect(0, 0, 1280, 800));
    const QImage screen = test::rootFramebuffer(area);
    const QRgb ground = TokenStyle::resolved(QStringLiteral("surface"), ThemeController::scheme()).rgb();
    return 1 - test::drawnShare(screen, area.topLeft(), QRegion(area), ground, 10, 4);
}

} // namespace

TEST(SetupWindowOnScreen, OpeningSetupAgainBringsAMinimizedWindowBack) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    static test::TempDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.file("config").toUtf8().constData(), 1);
    Theme::registerFonts();
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    SetupModel model;
    SetupWindow w(model, &store);
    w.openHome(QStringLiteral("general"));
    ASSERT_TRUE(test::waitFor([&] { return w.window() && w.window()->windowHandle() && w.window()->windowHandle()->isExposed(); }));
    QWidget* window = w.window();
    ASSERT_TRUE(test::waitFor([&] { return shownShare(window) > 0.3; }, 30000)) << "the window never showed";

    // Minimized, as the window manager's button does it: the screen no longer shows it.
    window->showMinimized();
    ASSERT_TRUE(test::waitFor([&] { return !window->windowHandle()->isExposed() && shownShare(window) < 0.05; }, 30000))
        << "the window manager never minimized the window";

    // Setup opened again, as the Usage tile and the menu open it.
    w.openHome(QStringLiteral("claude_code"));
    EXPECT_TRUE(test::waitFor([&] { return window->windowHandle()->isExposed() && shownShare(window) > 0.3; }, 30000))
        << "Setup asked for again stayed minimized";
    EXPECT_FALSE(window->isMinimized());
}
