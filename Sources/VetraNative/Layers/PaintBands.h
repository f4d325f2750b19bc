#pragma once

#include <QBrush>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace vetra {

// Tall blends in bands of at most `paintBandRows` device rows. Qt's raster engine hands a
// blend of more rows than that to its thread pool and waits for it, waking several threads
// for what one does in a fraction of the time; bands keep it on the painting thread. The
// pixels come out as from one draw. Bands outside the painter's clip are left out.
inline constexpr int paintBandRows = 64;

// painter.drawImage(at, image), for an image drawn one device pixel per image pixel.
void drawImageInBands(QPainter& painter, const QPointF& at, const QImage& image);
// painter.fillRect(rect, brush) under a mapping that only moves (and scales by a whole number).
void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush);

} // namespace vetra
