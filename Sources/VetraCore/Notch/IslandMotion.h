#pragma once

#include "VetraCore/Notch/MotionTuning.h"
#include "VetraCore/Notch/NotchLayout.h"

#include <optional>
#include <QList>

namespace vetra {

// One damped spring in closed form.
namespace Oscillator {
struct Sample {
    double x = 0; // displacement from the goal
    double v = 0; // velocity per second
};
Sample at(double x0, double v0, const SpringParams& params, double t);
} // namespace Oscillator

struct SpringState {
    Shape shape;
    Shape velocity; // points per second of each channel
    bool operator==(const SpringState&) const = default;
};

// The island's outline as three independent springs: both edges with `params`, the depth with `tall`.
struct ShapeSpring {
    SpringState from;
    Shape goal;
    SpringParams params{0.3, 1.0};
    SpringParams tall{0.3, 1.0};
    double startedAt = 0;

    static ShapeSpring resting(const Shape& at, double now);
    SpringState at(double now) const;
    // Carries position and velocity over without a jump.
    void retarget(const Shape& goal, const SpringParams& params, std::optional<SpringParams> tall,
                  double now);
    void begin(double at) { startedAt = at; }
    void snap(const Shape& shape, double now);
    // First 8 ms step from startedAt with every channel within 0.5 pt and slower than 12 pt/s; else max.
    double settleMs(double max) const;
};

// Opacities and offsets of the island's parts for one intermediate shape.
struct Look {
    double open = 0;
    double face = 0;
    double content = 0;
    double contentShift = 0;
    double contentScale = 0;
    double chip = 0;
    double pets = 0;
    double ground = 0;
    double flash = 0;
    bool operator==(const Look&) const = default;
};

struct MorphPlan {
    double duration = 0;
    QList<double> times;
    QList<Shape> shapes;
    QList<Look> looks;
    std::optional<double> halfwayAt;
};

namespace IslandLook {
inline constexpr double leanMs = 35;
inline constexpr double faceFadeMs = 120;
double smooth(double a, double b, double x);
double lean(double value, double goal, double dtMs);
Look look(const Shape& shape, const IslandGeometry& geometry, bool chipOn, double closing);
} // namespace IslandLook

namespace MorphClock {
double left(double fallback, std::optional<double> due, double now);
}

namespace IslandMotion {
inline constexpr double halfway = 0.3;
SpringParams params(IslandMode from, IslandMode to);
SpringParams tall(IslandMode from, IslandMode to);
// An edge moving inwards never passes its goal; one moving outwards may overshoot.
Shape clamp(const Shape& shape, const Shape& from, const Shape& to);
MorphPlan plan(const ShapeSpring& spring, double now, const IslandGeometry& geometry, bool chipOn,
               double closing, double closingGoal, IslandMode target, std::optional<double> faceFrom,
               double stepMs);
} // namespace IslandMotion

} // namespace vetra
