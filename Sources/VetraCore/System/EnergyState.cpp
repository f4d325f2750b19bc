#include "VetraCore/System/EnergyState.h"

#include <cmath>
#include <limits>

namespace vetra::Energy {

std::uint32_t tapFrames(double sampleRate, std::optional<std::pair<double, double>> range) {
    double frames = sampleRate > 0 ? sampleRate / tapRate : 4000;
    if (range) {
        if (frames <= range->first) frames = range->first;
        if (frames > range->second) frames = range->second;
    }
    frames = std::floor(frames);
    if (!(frames >= 1)) frames = 1;
    // Rates no device has saturate rather than wrap.
    return frames >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                         : std::uint32_t(frames);
}

} // namespace vetra::Energy
