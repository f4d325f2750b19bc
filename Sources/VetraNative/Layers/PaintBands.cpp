#include "VetraNative/Layers/PaintBands.h"

#include <algorithm>
#include <cmath>
#include <QPainter>

namespace vetra {

namespace {

// What the painter may still draw, in its logical coordinates; everything when unclipped.
QRectF clipBounds(const QPainter& painter, const QRectF& fallback) {
    return painter.hasClipping() ? painter.clipBoundingRect() : fallback;
}

} // namespace

void drawImageInBands(QPainter& painter, const QPointF& at, const QImage& image) {
    const double ratio = image.devicePixelRatio();
    const double bandLogical = paintBandRows / ratio;
    // Bands whose edges fall between device pixels would be resampled: one draw then.
    const bool whole = image.height() <= paintBandRows || std::abs(bandLogical - std::round(bandLogical)) > 1e-9 ||
                       !painter.worldTransform().isAffine() || painter.worldTransform().isRotating() ||
                       painter.worldTransform().isScaling();
    if (whole) {
        painter.drawImage(at, image);
        return;
    }
    const QRectF shown(at, QSizeF(image.width() / ratio, image.height() / ratio));
    const QRectF clip = clipBounds(painter, shown).intersected(shown);
    if (clip.isEmpty()) return;
    for (int row = 0; row < image.height(); row += paintBandRows) {
        const int rows = std::min(paintBandRows, image.height() - row);
        const QRectF target(at.x(), at.y() + row / ratio, shown.width(), rows / ratio);
        if (!target.intersects(clip)) continue;
        painter.drawImage(target, image, QRectF(0, row, image.width(), rows));
    }
}

void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    const QTransform& t = painter.combinedTransform();
    const double scale = t.m22();
    const double bandLogical = scale > 0 ? paintBandRows / scale : 0;
    const double deviceTop = t.map(rect.topLeft()).y();
    if (rect.height() * scale <= paintBandRows || t.isRotating() || !t.isAffine() || bandLogical <= 0 ||
        std::abs(bandLogical - std::round(bandLogical)) > 1e-9 || std::abs(deviceTop - std::round(deviceTop)) > 1e-9) {
        painter.fillRect(rect, brush);
        return;
    }
    const QRectF clip = clipBounds(painter, rect).intersected(rect);
    if (clip.isEmpty()) return;
    for (double y = rect.top(); y < rect.bottom(); y += bandLogical) {
        const QRectF band(rect.left(), y, rect.width(), std::min(bandLogical, rect.bottom() - y));
        if (band.intersects(clip)) painter.fillRect(band, brush);
    }
}

} // namespace vetra
