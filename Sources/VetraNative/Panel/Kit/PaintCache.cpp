#include "VetraNative/Panel/Kit/PaintCache.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Support/PagedImage.h"

#include <cmath>
#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace vetra::PaintCache {

namespace {

bool on = true;
int recorded = 0;

struct Picture {
    QImage image;
    // The look in which it was last drawn.
    quint64 drawn = 0;
};

QCache<QString, Picture>& pictures() {
    static QCache<QString, Picture> cache(24 * 1024 * 1024); // bytes held, pages rounded up
    return cache;
}

// Pictures of what the panel no longer shows (a line written over, a count gone by) would
// otherwise stay until the cache's bound pushed them out: while agents write, that is the
// whole bound, filled over a quarter of an hour. Every half minute of media time the cache
// takes a look, and the pictures not drawn since the one before go; what is on screen is
// drawn in between, or draws itself anew the one time it next paints.
constexpr double lookEvery = 30;
quint64 look = 0;
double lookedAt = -1;

void lookIfDue() {
    const double now = currentMediaTime();
    // A first look, or a clock that went back (a test's own, or the monotonic one after it),
    // only starts the count again.
    if (lookedAt >= 0 && now >= lookedAt) {
        if (now - lookedAt < lookEvery) return;
        const QList<QString> keys = pictures().keys();
        for (const QString& key : keys)
            if (const Picture* p = pictures().object(key); p && p->drawn < look) pictures().remove(key);
    }
    ++look;
    lookedAt = now;
}

// A picture of a page or more gets pages of its own: the cache fills and turns over while
// the panel's rows and texts come and go around it, and pictures taken from the heap would
// leave it, once let go, full of free room pinned by what lives on. A smaller picture stays
// on the heap, where it takes no more than its pixels.
constexpr QImage::Format pictureFormat = QImage::Format_ARGB32_Premultiplied;

bool inOwnPages(QSize size) { return qsizetype(size.width()) * size.height() * 4 >= PagedImage::pageBytes(); }

QImage picture(QSize size) {
    if (inOwnPages(size)) return PagedImage::make(size, pictureFormat);
    QImage image(size, pictureFormat);
    if (!image.isNull()) image.fill(Qt::transparent);
    return image;
}

qsizetype heldBytes(const QImage& image) {
    return inOwnPages(image.size()) ? PagedImage::bytes(image.size(), image.format()) : image.sizeInBytes();
}

// Fractions of a device pixel, kept to 1/64 in keys.
QString fraction(double v) { return QString::number(std::lround((v - std::floor(v)) * 64)); }

} // namespace

void setEnabled(bool value) { on = value; }

bool enabled() { return on; }

int records() { return recorded; }

void clear() { pictures().clear(); }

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
    const QPaintDevice* target = painter.device();
    const QString full = key + u'|' + QString::number(int(painter.renderHints())) + u'|' +
                         QString::number(device.m11()) + u'|' + QString::number(target->devicePixelRatioF()) + u'|' +
                         QString::number(target->logicalDpiX()) + u',' + QString::number(target->logicalDpiY()) + u'|' +
                         fraction(corner.x()) + u',' + fraction(corner.y()) + u'|' + QString::number(whole.width()) +
                         u'x' + QString::number(whole.height());
    lookIfDue();
    Picture* found = pictures().object(full);
    if (!found) {
        // The picture takes the device's pixel ratio and resolution, so text is laid out and
        // hinted as it would be on the device itself.
        const double scale = target->devicePixelRatioF();
        QImage kept = picture(whole.size());
        if (kept.isNull()) {
            draw(painter);
            return;
        }
        {
            // Drawn through a second image over the same pixels: the raster engine a painter
            // leaves on its image then goes with this one instead of staying with the picture.
            QImage view(kept.bits(), kept.width(), kept.height(), kept.bytesPerLine(), kept.format());
            view.setDotsPerMeterX(int(std::lround(target->logicalDpiX() / 0.0254)));
            view.setDotsPerMeterY(int(std::lround(target->logicalDpiY() / 0.0254)));
            view.setDevicePixelRatio(scale);
            QPainter record(&view);
            record.setRenderHints(painter.renderHints());
            // The painter's own mapping, moved to the picture's first pixel.
            record.setWorldTransform(device * QTransform::fromTranslate(-whole.x(), -whole.y()) *
                                     QTransform::fromScale(1 / scale, 1 / scale));
            draw(record);
        }
        ++recorded;
        const qsizetype cost = heldBytes(kept);
        if (!pictures().insert(full, new Picture{std::move(kept)}, cost)) { // larger than the whole cache
            draw(painter);
            return;
        }
        found = pictures().object(full);
    }
    found->drawn = look;
    // Device pixels one for one, without a copy of the picture.
    drawPixelsInBands(painter, whole.topLeft(), found->image);
}

void text(QPainter& painter, const QRectF& room, int flags, const QString& text, const QFont& font,
          const QColor& colour) {
    if (text.isEmpty()) return;
    const QString key = QStringLiteral("text|") + text + u'|' + font.toString() + u'|' +
                        QString::number(font.letterSpacing()) + u'|' + QString::number(int(font.letterSpacingType())) +
                        u'|' + QString::number(flags) + u'|' + colour.name(QColor::HexArgb) + u'|' +
                        QString::number(room.width()) + u'x' + QString::number(room.height());
    paint(painter, room, key, [&](QPainter& p) {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(room, flags, text);
    });
}

} // namespace vetra::PaintCache
