#include "VetraCore/Panel/ScrollRoute.h"

#include <cmath>
#include <limits>

namespace vetra {

using ScrollRoute::Axis;

WheelGesture::WheelGesture() : lastAt_(-std::numeric_limits<double>::infinity()) {}

std::optional<WheelGesture::Step> WheelGesture::feed(double dx, double dy, double at) {
    if (dx == 0 && dy == 0)
        return std::nullopt;
    if (at - lastAt_ > gapMs) {
        axis_.reset();
        latchedFor_.reset();
        travelX_ = 0;
        travelY_ = 0;
    }
    lastAt_ = at;
    travelX_ += std::abs(dx);
    travelY_ += std::abs(dy);

    Axis stepAxis;
    if (axis_) {
        stepAxis = *axis_;
    } else if (travelX_ > lockAt || travelY_ > lockAt) {
        axis_ = travelY_ >= travelX_ ? Axis::y : Axis::x;
        stepAxis = *axis_;
    } else {
        stepAxis = std::abs(dy) >= std::abs(dx) ? Axis::y : Axis::x;
    }

    const double raw = stepAxis == Axis::x ? dx : dy;
    if (raw == 0)
        return std::nullopt;
    const Latch latch{stepAxis, raw > 0 ? 1.0 : -1.0};
    if (latchedFor_ == latch)
        return Step{stepAxis, raw, false};
    latchedFor_ = latch;
    return Step{stepAxis, raw, true};
}

} // namespace vetra
