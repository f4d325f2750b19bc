#pragma once

#include "VetraCore/Notch/IslandMotion.h"
#include "VetraCore/Notch/MotionTuning.h"

#include <optional>
#include <QList>
#include <QString>
#include <utility>

namespace vetra {

// The liquid neck between the pill's end and an agent bubble that leaves, returns or is dropped on it.
namespace Goo {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Frame {
    double t = 0;
    Point end;
    double endR = 0;
    Point ball;
    double rx = 0;
    double ry = 0;
    std::optional<QList<Point>> neck;
    double glyph = 0;
    double glyphScale = 0;
    bool operator==(const Frame&) const = default;
};

inline constexpr double tearGap = 4.5;
inline constexpr double bridgeGap = 6;
inline constexpr double splitMs = 560;
inline constexpr double mergeMs = 460;
inline constexpr double absorbMs = 300;
inline constexpr double handle = 2.4;
// The space between the pill's end and a bubble at rest.
inline constexpr double bubbleGap = 7;
// The island makes its goo frames at 60 Hz.
inline constexpr double frameStepMs = 1000.0 / 60;

// The whole millisecond at which frame k of a list sampled every stepMs falls: the first whole
// millisecond at or after k × stepMs, counted exactly for steps of 1000 / n ms.
long long frameMs(long long k, double stepMs);
// The resting frame of a bubble beside a pill end at `edge`: the end circle inside the pill,
// the ball `gap` beyond the end, full size, no neck, glyph shown.
Frame rest(double edge, double height, double gap, double dir);

QList<Frame> split(double edge, double height, double gap, double dir, double stepMs);
QList<Frame> merge(double edge, double height, double gap, double dir, double stepMs);
QList<Frame> absorb(double edge, double height, double dir, double from, std::optional<double> y,
                    double stepMs);
double spread(double d, double start, double end);
// Eight outline points p1, h1, h3, p3, p4, h4, h2, p2 of the neck between two circles; none when they overlap
// fully.
std::optional<QList<Point>> metaball(Point c1, double r1, Point c2, double r2, double spread, double handle);

} // namespace Goo

// Cross-fade of blurred and sharp layers during a morph, and the progress and chip tracks of a plan.
namespace MorphFade {

struct Weights {
    double far = 0;
    double near = 0;
    double sharp = 0;
    bool operator==(const Weights&) const = default;
};

// Set by the island view before each morph; none turns the blurred layers off.
std::optional<BlurRadii> radii();
void setRadii(std::optional<BlurRadii> radii);
double near();
double far();

Weights weights(double progress);
// The three opacities along a curve of progress values, one track per layer.
struct WeightTracks {
    QList<double> far, near, sharp;
};
WeightTracks weights(const QList<double>& progress);
QList<double> progress(const MorphPlan& plan);
struct ChipTrack {
    QList<double> scale;
    QList<double> shown;
};
ChipTrack chip(const MorphPlan& plan, const Shape& peek, bool arriving);
std::pair<double, double> fromAnchor(std::pair<double, double> point, std::pair<double, double> anchor,
                                     std::pair<double, double> size);

} // namespace MorphFade

// When and how the clock travels between the pill and the panel's bar during a morph.
namespace ClockMorph {

enum class Rest { pill, bare, tucked };
inline constexpr double holdMs = 120;
inline constexpr double overshoot = 0.08;

bool clockTravels(IslandMode from, IslandMode to, bool pillClock, Rest rest);
QList<double> travel(const QList<double>& heights, const QList<double>& times, double pill, double panel,
                     bool opening, double holdMs);
double landedAt(const QList<double>& track, const QList<double>& times, double goal, double within);
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
double barLook(double p);
struct Split {
    QString day;
    QString time;
    bool operator==(const Split&) const = default;
};
Split split(const QString& text);

} // namespace ClockMorph

} // namespace vetra
