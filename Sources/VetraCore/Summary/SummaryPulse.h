#pragma once

#include <functional>
#include <QList>

namespace vetra {

// The curves of the summary board's small live marks; times in seconds. Each loop is
// sampled once into keyframes, so the marks move without per-frame work.
namespace SummaryPulse {

inline constexpr double haloPeriod = 2.2;
inline constexpr double haloRise = 1.6;
inline constexpr double haloGrow = 1.34;
inline constexpr double dotPeriod = 1.4;
inline constexpr double dotGrow = 2.4;
inline constexpr double barsPeriod = 1.6;
inline constexpr int bars = 3;
inline constexpr double edgePeriod = 2.8;
inline constexpr double sweepPeriod = 1.5;
// The marks step at this rate, every period a whole number of steps: a soft loop of a second
// or two looks the same as at the screen's rate, and every mark of the board steps on the
// same instants, so they share their frames.
inline constexpr double stepsPerSecond = 20;

struct Pulse {
    double scale = 1;
    double opacity = 0;
};

// The fractional part of t / period, in [0, 1).
double phase(double t, double period);
// An outline that grows with a quadratic ease-out, flashes to 0.55 and fades by the end of
// its rise, then stays hidden for the rest of the period.
Pulse halo(double t, double period, double grow);
// Height factor of music bar i, within 0.3 and 1.
double bar(int i, double t);
// Opacity of the breathing outline, 0.2 to 0.9, lowest at 0.
double edge(double t);
// The indeterminate bar's position, 0 up to 1 and back.
double sweep(double t);
// count + 1 values f(j / count × span): the last equals the first, so a loop is seamless.
QList<double> samples(double span, int count, const std::function<double(double)>& f);
// One value per step of a loop of `period` seconds at stepsPerSecond: f at the start of each
// step, the loop's end left out (it is the next pass's start).
QList<double> steps(double period, const std::function<double(double)>& f);
// When the pass of a loop of `period` seconds that runs at time t began, counting passes from
// time 0: loops begun from it keep one phase however often their marks are built anew.
double passStart(double t, double period);

} // namespace SummaryPulse

} // namespace vetra
