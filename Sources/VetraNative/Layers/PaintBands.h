#pragma once

#include <QBrush>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace vetra {

// Tall blends in bands of at most `paintBandRows` device rows (fewer under a clip of several
// parts). Qt's raster engine hands a blend of more than about 96 runs to its thread pool and
// waits for it, waking several threads for what one does in a fraction of the time; bands
// keep it on the painting thread. The pixels come out as from one draw. Bands outside the
// painter's clip are left out.
inline constexpr int paintBandRows = 64;

// painter.drawImage(at, image), for an image drawn one device pixel per image pixel; a
// picture of another pixel ratio (filtered as it is drawn) in one draw.
void drawImageInBands(QPainter& painter, const QPointF& at, const QImage& image);
// painter.fillRect(rect, brush) under a mapping that only moves (and scales by a whole number).
void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush);

} // namespace vetra
