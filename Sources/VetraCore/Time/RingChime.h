#pragma once

// The schedule of one ring chime: a sound struck every two seconds over ten seconds.

#include <optional>
#include <QList>

namespace vetra {

struct ChimePlan {
    static constexpr double lengthMs = 10000;
    static constexpr double everyMs = 2000;
    // Offsets of the strikes from the start: 0, 2000, 4000, 6000, 8000 (none at the end).
    static QList<double> strikes();

    std::optional<double> until; // none while silent

    void start(double now) { until = now + lengthMs; }
    void stop() { until.reset(); }
    bool playing(double now) const { return until && *until > now; }
    bool operator==(const ChimePlan&) const = default;
};

} // namespace vetra
