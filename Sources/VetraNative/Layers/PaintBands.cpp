#include "VetraNative/Layers/PaintBands.h"

#include <algorithm>
#include <cmath>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

namespace vetra {

namespace {

// What the painter may still draw, in its logical coordinates; everything when unclipped.
QRectF clipBounds(const QPainter& painter, const QRectF& fallback) {
    return painter.hasClipping() ? painter.clipBoundingRect() : fallback;
}

// Device rows per band. Under a clip of several parts (a widget's repaint region, a clip
// region) each row of a blend is cut into up to one run per part, and the engine counts runs:
// the bands are the thinner the more parts there are. A whole multiple of `ratio`.
int bandRows(QPainter& painter, double ratio) {
    qsizetype parts = 1;
    if (const QPaintEngine* engine = painter.paintEngine()) parts += engine->systemClip().rectCount();
    if (painter.hasClipping()) parts += painter.clipRegion().rectCount();
    int rows = int(std::clamp<qsizetype>(90 / parts, 4, paintBandRows));
    const int step = std::max(1, int(std::lround(ratio)));
    return std::max(step, rows - rows % step);
}

} // namespace

void drawImageInBands(QPainter& painter, const QPointF& at, const QImage& image) {
    const double ratio = image.devicePixelRatio();
    // A picture drawn other than one pixel to one device pixel is filtered, and a band's edge
    // rows would then be smoothed from within the band alone: one draw then.
    const QTransform& device = painter.deviceTransform();
    const bool whole = image.height() <= 4 || ratio != 1 || !device.isAffine() || device.isRotating() ||
                       device.isScaling();
    const int band = whole ? 0 : bandRows(painter, ratio);
    if (whole || image.height() <= band) {
        painter.drawImage(at, image);
        return;
    }
    const QRectF shown(at, QSizeF(image.width() / ratio, image.height() / ratio));
    const QRectF clip = clipBounds(painter, shown).intersected(shown);
    if (clip.isEmpty()) return;
    for (int row = 0; row < image.height(); row += band) {
        const int rows = std::min(band, image.height() - row);
        const QRectF target(at.x(), at.y() + row / ratio, shown.width(), rows / ratio);
        if (!target.intersects(clip)) continue;
        painter.drawImage(target, image, QRectF(0, row, image.width(), rows));
    }
}

void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    const QTransform& t = painter.deviceTransform();
    const double scale = t.m22();
    const int band = bandRows(painter, scale);
    const double bandLogical = scale > 0 ? band / scale : 0;
    const double deviceTop = t.map(rect.topLeft()).y();
    if (rect.height() * scale <= band || t.isRotating() || !t.isAffine() || bandLogical <= 0 ||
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
