#include "VetraNative/Support/CoverPixels.h"

#include "VetraCore/Notch/NotchMusic.h"

#include <QPainter>

namespace vetra::CoverPixels {

QImage rgba(const QImage& image, int width, int height) {
    if (image.isNull() || width <= 0 || height <= 0) return {};
    QImage out(width, height, QImage::Format_RGBA8888_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, width, height), image);
    return out;
}

std::optional<QColor> dominant(const QImage& image) {
    const QImage small = rgba(image, 24, 24);
    if (small.isNull()) return std::nullopt;
    const auto d = CoverRead::dominant(small.constBits(), std::size_t(small.sizeInBytes()));
    if (!d) return std::nullopt;
    return QColor::fromRgbF(float(d->r), float(d->g), float(d->b));
}

QRectF square(const QImage& image) {
    const QImage small = rgba(image, 32, 32);
    if (small.isNull()) return QRectF(0, 0, 1, 1);
    std::vector<double> rows(32, 0.0), cols(32, 0.0);
    for (int y = 0; y < 32; ++y) {
        const uchar* line = small.constScanLine(y);
        for (int x = 0; x < 32; ++x) {
            const double l = (0.3 * line[x * 4] + 0.59 * line[x * 4 + 1] + 0.11 * line[x * 4 + 2]) / 255 / 32;
            rows[std::size_t(y)] += l;
            cols[std::size_t(x)] += l;
        }
    }
    const CoverRead::Square s = CoverRead::square(image.width(), image.height(), rows, cols);
    return QRectF(s.x, 1 - s.y - s.h, s.w, s.h);
}

} // namespace vetra::CoverPixels
