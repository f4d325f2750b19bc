#pragma once

#include <array>
#include <QImage>

namespace vetra {

// A colour matrix over the four channels: each channel out is the dot product of its
// vector with (r, g, b, a) in, plus its bias. Channels are straight (not premultiplied)
// colour in 0...1, as colour filters see them: a gain of 2 on a half-transparent grey
// doubles both its alpha and its straight grey, so faint blurred edges brighten without
// shifting hue.
struct ColorMatrix {
    std::array<double, 4> r{1, 0, 0, 0};
    std::array<double, 4> g{0, 1, 0, 0};
    std::array<double, 4> b{0, 0, 1, 0};
    std::array<double, 4> a{0, 0, 0, 1};
    std::array<double, 4> bias{0, 0, 0, 0};

    // Every channel, alpha included, multiplied by `gain`.
    static ColorMatrix gain(double gain);
};

// The range each channel (r, g, b, a, straight colour) is limited to after the matrix.
struct ColorClamp {
    std::array<double, 4> min{0, 0, 0, 0};
    std::array<double, 4> max{1, 1, 1, 1};
};

// The matrix, then the clamp, computed in floating point per pixel before the result is
// premultiplied and stored (so a channel pushed past 1 is limited by the clamp, not by
// wrapping). The result is premultiplied ARGB with the source's device pixel ratio.
QImage applyColorMatrix(const QImage& source, const ColorMatrix& matrix, const ColorClamp& clamp = {});

} // namespace vetra
