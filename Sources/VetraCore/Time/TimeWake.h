#pragma once

// Which one running time the notch shows, how it is written, and how long a display may
// sleep before its text next changes.

#include "VetraCore/Time/TimeState.h"

#include <optional>

namespace vetra::TimeWake {

enum class PrimaryKind { focus, break_, timer, stopwatch };
QString rawValue(PrimaryKind kind);
std::optional<PrimaryKind> parsePrimaryKind(const QString& raw);

struct Primary {
    PrimaryKind kind = PrimaryKind::timer;
    double ms = 0; // time left of a countdown, or elapsed on the stopwatch; never negative
    bool operator==(const Primary&) const = default;
};

// Which displays are on screen now.
struct Displays {
    bool wing = false;
    bool cutbar = false;
    std::optional<TimeState::Mode> tile;
    bool ultra = false;
    bool operator==(const Displays&) const = default;
};

// The running countdown that ends sooner (the timer on a tie), else the running stopwatch.
std::optional<Primary> primary(const TimeState& state, double now);
QString primaryText(const Primary& primary);
// Milliseconds until the text of that kind at that value changes.
double step(PrimaryKind kind, double ms);
// Milliseconds until 5 ms past the next whole minute.
double minuteStep(double now);
// Milliseconds until the next visible change, never under 4; none when nothing visible moves.
std::optional<double> nextWake(const TimeState& state, const Displays& displays, double now);

} // namespace vetra::TimeWake
