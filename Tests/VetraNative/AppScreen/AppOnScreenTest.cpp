// The real app on a private X server: it comes up with its notch window and goes down on
// SIGTERM and SIGINT with nothing written into freed memory (a sanitizer build reports that
// on standard error and fails the run).
#include "OnScreenApp.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>


using vetra::test::OnScreenApp;

TEST(AppOnScreen, StartsWithItsNotchAndQuitsCleanly) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        OnScreenApp app;
        ASSERT_FALSE(app.process.program().isEmpty()) << "VETRA_NATIVE_BIN is not set";
        app.process.start();
        ASSERT_TRUE(app.process.waitForStarted());
        ASSERT_TRUE(app.waitForLine("[vetra] launched on screen\n")) << app.log.constData();
        // Let the first frames, the menus and the watches settle before the end.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500) {
            app.process.waitForReadyRead(100);
            app.log += app.process.readAllStandardError();
        }
        ::kill(app.process.processId(), signal);
        ASSERT_TRUE(app.process.waitForFinished(20000));
        app.log += app.process.readAllStandardError();
        EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.log.constData();
        EXPECT_EQ(app.process.exitCode(), 0) << app.log.constData();
        EXPECT_FALSE(app.log.contains("AddressSanitizer")) << app.log.constData();
        EXPECT_FALSE(app.log.contains("runtime error:")) << app.log.constData();
    }
}
