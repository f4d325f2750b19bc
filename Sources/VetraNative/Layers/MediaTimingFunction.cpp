#include "VetraNative/Layers/MediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

// One coordinate of the Bézier with end points 0 and 1 and inner points p1, p2.
double bezier(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

} // namespace

MediaTimingFunction::MediaTimingFunction(double x1, double y1, double x2, double y2)
    : x1_(std::clamp(x1, 0.0, 1.0)), y1_(y1), x2_(std::clamp(x2, 0.0, 1.0)), y2_(y2) {
    linear_ = x1_ == y1_ && x2_ == y2_;
}

double MediaTimingFunction::evaluate(double fraction) const {
    const double x = std::clamp(fraction, 0.0, 1.0);
    if (linear_ || x == 0 || x == 1) return x;
    // Solve bezier_x(t) = x: Newton from a good guess, then bisection if it strays.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(t, x1_, x2_) - x;
        if (std::abs(err) < 1e-9) return bezier(t, y1_, y2_);
        const double slope = bezierSlope(t, x1_, x2_);
        if (std::abs(slope) < 1e-9) break;
        t -= err / slope;
        if (t < 0 || t > 1) break;
    }
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double v = bezier(t, x1_, x2_);
        if (std::abs(v - x) < 1e-10) break;
        (v < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return bezier(t, y1_, y2_);
}

} // namespace vetra
