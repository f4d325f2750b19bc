#pragma once

#include <QElapsedTimer>

namespace vetra {

// Seconds on a monotonic clock since the first call: for spacing and debouncing that a wall
// clock step must not disturb.
inline double uptimeSeconds() {
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(since.elapsed()) / 1000.0;
}

} // namespace vetra
