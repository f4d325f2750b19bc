#pragma once

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"

#include <QString>

namespace vetra::test {

// What the whole app needs to start on a private X server inside a test: a store of its
// own, a private approval socket (`socket`), no welcome, and drawing on the screen. The
// environment is put back when the object goes.
struct AppOnScreenEnv {
    ScopedTestStore store;
    TempDir run;
    QString socket = run.file(QStringLiteral("approve.sock"));
    ScopedEnv noWelcome{"VETRA_NO_WELCOME", QByteArray("1")};
    ScopedEnv onScreen{"VETRA_OFFSCREEN", std::nullopt};
    ScopedEnv socketEnv{"PINDLE_APPROVE_SOCKET", socket.toUtf8()};
};

} // namespace vetra::test
