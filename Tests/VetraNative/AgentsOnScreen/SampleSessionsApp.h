#pragma once

// The whole app as its start-up builds it, on the test's X server, with sample sessions at
// work (VETRA_FAKE_SESSIONS): its own store and approval socket, no welcome. `stop` ends it and
// gives the layers' clock back to the steady clock.
#include "VetraNative/App/AppDelegate.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"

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

} // namespace vetra::test
