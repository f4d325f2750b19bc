#include "VetraNative/Panel/Kit/PaintCache.h"

#include <cmath>
#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace vetra::PaintCache {

namespace {

bool on = true;
int recorded = 0;

QCache<QString, QImage>& pictures() {
    static QCache<QString, QImage> cache(24 * 1024 * 1024); // bytes
    return cache;
}

// Fractions of a device pixel, kept to 1/64 in keys.
QString fraction(double v) { return QString::number(std::lround((v - std::floor(v)) * 64)); }

} // namespace

void setEnabled(bool value) {
    on = value;
    pictures().clear();
}

bool enabled() { return on; }

int records() { return recorded; }

void paint(QPainter& painter, const QRectF& bounds, const QString& key, const std::function<void(QPainter&)>& draw) {
    const QTransform device = painter.deviceTransform();
    const bool plain = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22();
    const bool viewed = painter.viewTransformEnabled() && painter.window() != painter.viewport();
    if (!on || !plain || viewed || !painter.device() || painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || bounds.isEmpty()) {
        draw(painter);
        return;
    }
    const QRectF pixels = device.mapRect(bounds);
    const QRect whole = pixels.toAlignedRect();
    const QPointF corner = device.map(bounds.topLeft());
    const QString full = key + u'|' + QString::number(device.m11()) + u'|' + fraction(corner.x()) + u',' +
                         fraction(corner.y()) + u'|' + QString::number(whole.width()) + u'x' +
                         QString::number(whole.height());
    const QImage* found = pictures().object(full);
    if (!found) {
        auto* image = new QImage(whole.size(), QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        {
            QPainter record(image);
            record.setRenderHints(painter.renderHints());
            record.setFont(painter.font());
            record.setPen(painter.pen());
            record.setBrush(painter.brush());
            // The painter's own mapping, moved so the drawing's corner sits `lead` in.
            record.setWorldTransform(device * QTransform::fromTranslate(-whole.x(), -whole.y()));
            draw(record);
        }
        ++recorded;
        const qsizetype cost = image->sizeInBytes();
        if (!pictures().insert(full, image, cost)) { // larger than the whole cache
            draw(painter);
            return;
        }
        found = pictures().object(full);
    }
    // Device pixels one for one: undo the painter's mapping, including its pixel ratio.
    const double dpr = painter.device()->devicePixelRatioF();
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    painter.drawImage(whole.topLeft(), *found);
    painter.restore();
}

} // namespace vetra::PaintCache
