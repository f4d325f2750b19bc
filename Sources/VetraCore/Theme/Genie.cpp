#include "VetraCore/Theme/Genie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vetra::Genie {

Outline outline(double left, double right, double height, double progress, double neck) {
    double p = std::min(progress, 1.0);
    if (!(progress >= 0)) p = 0; // below 0 or not a number
    const double g = std::pow(std::sin(p * std::numbers::pi), 1.4);
    const double width = right - left;
    const double centre = (left + right) * 0.5;
    const double pinched = width - 0.6 * g * (width - neck);
    const double floor = std::min(width, neck);
    const double half = std::max(floor, pinched) * 0.5;
    return {centre - half, centre + half, left, right, height};
}

} // namespace vetra::Genie
