#pragma once

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "VetraCore/Store/VetraStore.h"

#include <QDir>
#include <QString>

namespace vetra::test {

// What the whole app needs to start on a private X server inside a test: a store of its
// own, a private approval socket (`socket`), no welcome, and drawing on the screen. The
// environment is put back when the object goes. The pill's peek at the top of the hour is
// off: a case reading the screen as the clock turns the hour would see the pill grow for it.
struct AppOnScreenEnv {
    AppOnScreenEnv() {
        store.store().write(
            JSONObject{{QStringLiteral("timeCheckPolicy"),
                        JSONObject{{QStringLiteral("mode"), QStringLiteral("off")},
                                   {QStringLiteral("activeHours"), QStringLiteral("09:00-22:00")}}}});
    }
    ScopedTestStore store;
    TempDir run;
    QString socket = run.file(QStringLiteral("approve.sock"));
    ScopedEnv noWelcome{"VETRA_NO_WELCOME", QByteArray("1")};
    ScopedEnv onScreen{"VETRA_OFFSCREEN", std::nullopt};
    ScopedEnv socketEnv{"PINDLE_APPROVE_SOCKET", socket.toUtf8()};
};

// A home of its own for the whole app started in a test: its store, a fresh home folder
// (`home`, canonical, as the app reads it back) with its data folder, and no desktop
// notifications. A fixture takes it as its first base, so everything after it sees the home.
struct AppHome {
    ScopedTestStore store;
    TempDir homeDir;
    QString home = QDir(homeDir.path()).canonicalPath();
    ScopedEnv homeEnv{"HOME", home.toUtf8()};
    ScopedEnv dataHomeEnv{"XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8()};
    ScopedEnv noNotify{"VETRA_NO_NOTIFY", QByteArray("1")};
};

} // namespace vetra::test
