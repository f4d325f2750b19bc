#pragma once

#include "VetraCore/Wellbeing/Wellbeing.h"

#include <map>
#include <optional>

namespace vetra {

// When each nudge that is on is next due, and which one shows now. Pure: the wellbeing
// service owns the map and passes the time.
namespace NudgeClock {

using Due = std::map<Nudge, double>;
enum class Block { none, focus, away };
struct Tick {
    Due due;
    std::optional<Nudge> fire;
    std::optional<double> wake;
    bool operator==(const Tick&) const = default;
};

inline constexpr double holdMs = 300000;
inline constexpr double staggerMs = 120000;

double windowStart(double after, const QString& hours, const LocalCal& cal);
double next(Nudge n, double from, const WellbeingSettings& s, const LocalCal& cal);
Due reset(const WellbeingSettings& s, double now, const LocalCal& cal);
Tick tick(const Due& due, double now, Block block, const WellbeingSettings& s, const LocalCal& cal);
Due snooze(const Due& due, Nudge n, double now);
Due done(const Due& due, Nudge n, double now, const WellbeingSettings& s, const LocalCal& cal);
Due rested(const Due& due, double now, const WellbeingSettings& s, const LocalCal& cal);

} // namespace NudgeClock

} // namespace vetra
