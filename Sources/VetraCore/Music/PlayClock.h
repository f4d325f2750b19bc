#pragma once

#include <QString>
#include <algorithm>
#include <cmath>

namespace vetra {

// Where a track stands: `pos` seconds read at `at` (milliseconds of system uptime), its
// length `dur` seconds, and whether it plays (the position then runs on from `at`).
struct PlayClock {
    double pos = 0;
    double at = 0;
    double dur = 0;
    bool playing = false;

    // The position at `now` (uptime milliseconds), run on from the sample while playing.
    double position(double now) const { return playing ? pos + (now - at) / 1000 : pos; }
    // 0…1 of the track at `now`; 0 without a length, and for a quotient that is no number.
    double progress(double now) const {
        if (!(dur > 0)) return 0;
        const double f = position(now) / dur;
        if (!(f > 0)) return 0;
        return std::min(f, 1.0);
    }
    // How often a progress bar `barPx` points wide on a display of `scale` pixels per point
    // needs drawing: the time it takes to move one device pixel, never below a second.
    static double tickMs(double dur, double barPx, double scale) {
        if (!(dur > 0) || !(barPx > 0)) return 1000;
        return std::max(1000.0, dur * 1000 / (std::max(scale, 1.0) * barPx));
    }
    bool operator==(const PlayClock&) const = default;
};

namespace Suggest {
// Seconds as minutes, a colon and two-digit seconds (3:07, 65:00); floored, negatives 0.
inline QString clock(double seconds) {
    const long long s = std::isfinite(seconds) && seconds > 0 ? (long long)std::floor(seconds) : 0;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}
} // namespace Suggest

} // namespace vetra
