#pragma once

// Waiting in the event loop as the app does (sleeping between events, never spinning), for
// benchmarks that time what timers and the loop deliver.

#include <functional>
#include <QEventLoop>
#include <QTimer>

namespace vetra::bench {

// Until `done` holds (asked every 5 ms) or `ms` pass; with no `done`, for `ms`. `endTimer`
// receives the timer that ends the wait, so a count of the process's timers can leave it out.
inline bool waitUntil(const std::function<bool()>& done, int ms, QObject** endTimer = nullptr) {
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (endTimer) *endTimer = &end;
    end.start(ms);
    QTimer poll;
    if (done) {
        if (done()) return true;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        poll.start(5);
    }
    loop.exec();
    return done && done();
}

} // namespace vetra::bench
