#pragma once

// The app as a user starts it, from its program, on the display of the test, with a home of
// its own, logging, and no session bus: nothing of the desktop answers, the app must still come
// and go.
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace vetra::test {

struct OnScreenApp {
    TempDir home;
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
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        process.setProcessEnvironment(env);
        process.setProgram(builtProgram("VETRA_NATIVE_BIN"));
    }
    // Ends a program a case left running.
    ~OnScreenApp() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void read() { log += process.readAllStandardError(); }
    bool waitForLine(const QByteArray& line) {
        QElapsedTimer t;
        t.start();
        while (!log.contains(line) && t.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            read();
        }
        read();
        return log.contains(line);
    }
};

} // namespace vetra::test
