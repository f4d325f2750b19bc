#pragma once

#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

namespace vetra::test {

// Turns the event loop until the condition holds or `ms` milliseconds pass. The bound only
// matters when the wait fails, so it is generous: CI runs the suite in parallel under the
// sanitizers. The short pause between turns keeps a waiting test from spinning a core the
// other tests need.
inline bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Turns the event loop twenty times with short pauses, so that anything that would repeat
// on every turn (a dead socket still listened to) shows.
inline void turnTheLoop() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The app's log switched on and its standard error collected for the object's life. A
// write to a cut display fails as an error meanwhile instead of ending the test (SIGPIPE).
class CapturedLog {
public:
    CapturedLog() : log_("VETRA_LOG", QByteArray("1")), pipe_(std::signal(SIGPIPE, SIG_IGN)) {
        Env::resetForTesting();
        ::testing::internal::CaptureStderr();
    }
    ~CapturedLog() {
        if (!taken_) ::testing::internal::GetCapturedStderr();
        std::signal(SIGPIPE, pipe_);
        Env::resetForTesting();
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Everything written so far; ends the capture.
    QString take() {
        taken_ = true;
        return QString::fromStdString(::testing::internal::GetCapturedStderr());
    }

private:
    ScopedEnv log_;
    void (*pipe_)(int);
    bool taken_ = false;
};

} // namespace vetra::test
