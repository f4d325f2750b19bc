#pragma once

// The whole app as its start-up builds it, on the test's X server, with sample sessions at
// work (VETRA_FAKE_SESSIONS): its own store and approval socket, no welcome. `stop` ends it and
// gives the layers' clock back to the steady clock.
#include "VetraNative/App/AppDelegate.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/Window/OtherTerminal.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace vetra::test {

struct SampleSessionsApp {
    std::optional<AppOnScreenEnv> env;
    std::optional<ScopedEnv> samples;
    std::unique_ptr<AppDelegate> app;

    // Fatal failures end the caller's test (ASSERT_NO_FATAL_FAILURE).
    void start(int sessions) {
        env.emplace();
        samples.emplace("VETRA_FAKE_SESSIONS", QByteArray::number(sessions));
        Env::resetForTesting();
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
        ASSERT_NE(app->notchPanel(), nullptr);
        ASSERT_TRUE(waitFor([&] { return app->notchPanel()->isVisible() && !app->notchPanel()->island()->isMoving(); },
                            30000));
        ASSERT_TRUE(waitFor([&] { return app->isUp(); }, 30000)) << "the app's start never ended";
    }
    void stop() {
        FrameClock::shared().setTimeSource({});
        app.reset();
        samples.reset();
        env.reset();
        Env::resetForTesting();
    }
};

// A test of the whole app as a user meets it: another program's terminal holds the keys
// first, as on a desktop, then the app starts with `Sessions` sample sessions at work and its
// panel built. Skipped without an X display with XTest or without xterm.
template <int Sessions, class Base = ::testing::Test> class AppBehindTerminal : public Base {
protected:
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    TempDir heard;
    std::optional<OtherTerminal> terminal;
    SampleSessionsApp sample;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !x->available() || !x->hasXTest())
            GTEST_SKIP() << "no X display with XTest";
        terminal.emplace(heard.file(QStringLiteral("heard")));
        terminal->geometry = QStringLiteral("60x8+40+520");
        if (!terminal->start()) GTEST_SKIP() << "no xterm here";
        ASSERT_TRUE(terminal->takeKeys()) << "the terminal never took the keys";
        ASSERT_NO_FATAL_FAILURE(sample.start(Sessions));
        ASSERT_TRUE(waitFor([&] { return sample.app->panelView() && sample.app->panelView()->built(); }, 30000));
    }
    void TearDown() override {
        sample.stop();
        terminal.reset();
    }
};

} // namespace vetra::test
