#pragma once
// A program whose event loop spins on one complaint (a socket notifier left on a descriptor
// closed under it warns on every turn) would print it until the runner's time-out, and a
// runner that holds each program's output runs out of memory first. Installed by the tests'
// main: the same message many times in a row is printed a hundred times, and then ends the
// program as failed, saying why, so the case it spun in is named and run again.
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace vetra::test {

inline constexpr long kSpinMessages = 100000;
inline constexpr int kSpinExitCode = 3;

inline void endSpinsOnOneMessage() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        static std::mutex lock;
        static QString last;
        static long repeats = 0;
        {
            std::lock_guard hold(lock);
            if (message == last) {
                ++repeats;
            } else {
                last = message;
                repeats = 0;
            }
            if (repeats == kSpinMessages) {
                std::fprintf(stderr, "test: the same message %ld times in a row, the program spins on it: %s\n",
                             kSpinMessages, qPrintable(message));
                std::fflush(stderr);
                _exit(kSpinExitCode);
            }
            if (repeats > 100) return;
        }
        if (previous) {
            previous(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
    });
}

} // namespace vetra::test
