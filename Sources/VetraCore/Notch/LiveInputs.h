#pragma once

// The few facts of the time engine that the live line reads, kept as plain values so the
// live-line rules can be driven without that service. The day's events are the day's own
// DayEvent values.

#include "VetraCore/Day/DayTypes.h"

#include <optional>
#include <QString>

namespace vetra {

struct FocusState {
    enum class Phase { focus, break_ };
    Phase phase = Phase::focus;
    int focusMin = 25;
    int breakMin = 5;
    std::optional<double> endsAt; // running while present; else paused at leftMs
    double leftMs = 25 * 60000.0;
    bool operator==(const FocusState&) const = default;
};

struct TimerState {
    double durationMs = 0;
    std::optional<double> endsAt;
    double leftMs = 0;
    bool operator==(const TimerState&) const = default;
};

struct StopwatchState {
    std::optional<double> startedAt; // running while present
    double baseMs = 0;
    bool operator==(const StopwatchState&) const = default;
};

// What fired and is ringing now.
struct Ringing {
    enum class Kind { focus, break_, timer, alarm };
    Kind kind = Kind::timer;
    double at = 0;
    std::optional<QString> alarmId;
    bool operator==(const Ringing&) const = default;
};

struct TimeState {
    FocusState focus;
    TimerState timer;
    StopwatchState stopwatch;
    std::optional<Ringing> ringing;
    bool operator==(const TimeState&) const = default;
};

namespace TimeTool {
// "m:ss" below an hour, else "h:mm:ss", of the whole seconds left rounded up.
QString countdownText(double ms);
} // namespace TimeTool

namespace TimeWake {
enum class PrimaryKind { focus, break_, timer, stopwatch };
struct Primary {
    PrimaryKind kind = PrimaryKind::timer;
    double ms = 0;
    bool operator==(const Primary&) const = default;
};
// The running countdown (less time left wins, the timer on a tie) or else the running stopwatch.
std::optional<Primary> primary(const TimeState& state, double now);
QString primaryText(const Primary& primary);
// Milliseconds until the shown second changes.
double step(PrimaryKind kind, double ms);
} // namespace TimeWake

} // namespace vetra
