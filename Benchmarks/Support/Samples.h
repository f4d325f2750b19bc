#pragma once

// Timed samples of a benchmark and the waits between them, on the event loop as the app runs.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <functional>

namespace vetra::bench {

// The p-th percentile of the samples (100: the largest); -1 without samples.
inline double percentile(QList<double> samples, int p) {
    if (samples.isEmpty()) return -1;
    std::sort(samples.begin(), samples.end());
    return samples[std::min<qsizetype>(samples.size() - 1, samples.size() * p / 100)];
}

// Turns the event loop until `done` holds or `ms` milliseconds passed.
inline void spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
}

} // namespace vetra::bench
