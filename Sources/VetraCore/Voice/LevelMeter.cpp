#include "VetraCore/Voice/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace vetra {

void LevelMeter::reset() {
    std::lock_guard hold(lock_);
    last_ = 0;
    smoothed_ = 0;
    told_ = false;
}

double LevelMeter::level(const float* samples, int frames, int channels) {
    if (!samples || frames <= 0 || channels <= 0) return 0;
    float sum = 0;
    for (int i = 0; i < frames; ++i) {
        const float s = samples[qsizetype(i) * channels];
        sum += s * s;
    }
    const float rms = std::sqrt(sum / float(frames));
    const double db = 20 * std::log10(std::max(double(rms), 0.0000001));
    const double v = (db + 50) / 40;
    if (!(v > 0)) return 0;
    return std::min(v, 1.0);
}

std::optional<double> LevelMeter::feed(const float* samples, int frames, int channels, double now) {
    if (!samples || frames <= 0) return std::nullopt;
    const double v = level(samples, frames, channels);
    std::lock_guard hold(lock_);
    smoothed_ += (v - smoothed_) * 0.35;
    // The first block of a recognition is told at once; later ones keep their distance.
    if (told_ && now - last_ < gap) return std::nullopt;
    told_ = true;
    last_ = now;
    return smoothed_;
}

} // namespace vetra
