#pragma once

// tint2 with its own default panel, as LXDE and openbox desktops run it: dark, along the
// bottom of the screen, with a tray that embeds icons. Its home is a folder of its own; it
// ends with the case.
#include "Support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace vetra::test {

struct TrayPanel {
    TempDir home;
    QProcess process;
    // False when tint2 is not installed.
    bool start() {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("tint2"), {QStringLiteral("-c"), QStringLiteral("/etc/xdg/tint2/tint2rc")});
        return process.waitForStarted();
    }
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        process.waitForFinished(10000);
    }
    ~TrayPanel() { stop(); }
};

} // namespace vetra::test
