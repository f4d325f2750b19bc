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

    // 0…1 of the track at `now` (uptime milliseconds); 0 without a length.
    double progress(double now) const {
        if (dur <= 0) return 0;
        const double p = playing ? pos + (now - at) / 1000 : pos;
        return std::clamp(p / dur, 0.0, 1.0);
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
