#pragma once

// The app's real start inside a case, on the test's X server with a window manager and another
// program's terminal holding the keys first: a home of its own, the start's once-only steps put
// back before and after, and the app ended before the terminal.
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Platform/FontConfigStart.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraCore/Support/Env.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/SeenBefore.h"
#include "../Notch/Window/OtherTerminal.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace vetra::test {

class AppStartOnScreen : public ::testing::Test, protected AppHome {
protected:
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    std::unique_ptr<OtherTerminal> terminal;
    std::unique_ptr<AppDelegate> app;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(x->available());
        Env::resetForTesting();
        FirstFrame::resetForTesting();
        FontConfigStart::resetForTesting();
        seenBefore();
        terminal = std::make_unique<OtherTerminal>(homeDir.file(QStringLiteral("heard")));
        ASSERT_TRUE(terminal->start());
        ASSERT_TRUE(terminal->takeKeys());
    }
    // The top centre of the screen, where the pill shows.
    static QRect topCentre() {
        return {QGuiApplication::primaryScreen()->geometry().center().x() - 150, 0, 300, 40};
    }
    // Starts the app as main() does; its pill, not yet drawn.
    NotchPanel* startApp() {
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
        return app->notchPanel();
    }
    void TearDown() override {
        app.reset();
        terminal.reset();
        FontConfigStart::resetForTesting();
        Env::resetForTesting();
    }
};

// How many pixels of the area differ between two reads of the screen.
inline int changedPixels(const QImage& before, const QImage& after) {
    int n = 0;
    for (int y = 0; y < before.height() && y < after.height(); ++y)
        for (int x = 0; x < before.width() && x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) ++n;
    return n;
}

} // namespace vetra::test
