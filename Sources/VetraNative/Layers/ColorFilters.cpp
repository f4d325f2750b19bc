#include "VetraNative/Layers/ColorFilters.h"

#include <algorithm>
#include <cmath>

namespace vetra {

ColorMatrix ColorMatrix::gain(double gain) {
    ColorMatrix m;
    m.r = {gain, 0, 0, 0};
    m.g = {0, gain, 0, 0};
    m.b = {0, 0, gain, 0};
    m.a = {0, 0, 0, gain};
    return m;
}

QImage applyColorMatrix(const QImage& source, const ColorMatrix& m, const ColorClamp& clamp) {
    // Straight colour in, one pixel at a time.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const std::array<const std::array<double, 4>*, 4> rows{&m.r, &m.g, &m.b, &m.a};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const double in[4] = {qRed(px) / 255.0, qGreen(px) / 255.0, qBlue(px) / 255.0, qAlpha(px) / 255.0};
            int out[4];
            for (int c = 0; c < 4; ++c) {
                const auto& v = *rows[size_t(c)];
                double value = v[0] * in[0] + v[1] * in[1] + v[2] * in[2] + v[3] * in[3] + m.bias[size_t(c)];
                value = std::clamp(value, clamp.min[size_t(c)], clamp.max[size_t(c)]);
                out[c] = int(std::lround(std::clamp(value, 0.0, 1.0) * 255));
            }
            line[x] = qRgba(out[0], out[1], out[2], out[3]);
        }
    }
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

} // namespace vetra
