// The real app on a private X server: it comes up with its notch window and goes down on
// SIGTERM and SIGINT with nothing written into freed memory (a sanitizer build reports that
// on standard error and fails the run).
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>

namespace {

struct OnScreenApp {
    vetra::test::TempDir home;
    QProcess process;
    QByteArray log;

    OnScreenApp() {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("VETRA_DATA_DIR"), home.file(QStringLiteral("vetra")));
        env.insert(QStringLiteral("VETRA_VAULT"), QStringLiteral("memory"));
        env.insert(QStringLiteral("VETRA_LOG"), QStringLiteral("1"));
        env.insert(QStringLiteral("VETRA_NO_WELCOME"), QStringLiteral("1"));
        env.insert(QStringLiteral("VETRA_NO_NOTIFY"), QStringLiteral("1"));
        const QString run = home.file(QStringLiteral("run"));
        QDir().mkpath(run);
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        // No session bus: nothing of the desktop answers, the app must still come and go.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        process.setProcessEnvironment(env);
        process.setProgram(vetra::test::builtProgram("VETRA_NATIVE_BIN"));
    }
    bool waitForLine(const QByteArray& line) {
        QElapsedTimer t;
        t.start();
        while (!log.contains(line) && t.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            log += process.readAllStandardError();
        }
        log += process.readAllStandardError();
        return log.contains(line);
    }
};

} // namespace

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
