#pragma once

#include <functional>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace vetra {

// Pictures of drawings that repeat frame after frame (a badge, a card's chrome), kept at
// the device's pixel scale and copied one pixel for one. A drawing is recorded under its
// key together with the pixel scale and where it falls inside a device pixel, so a copy
// lands exactly where the drawing would have. The key must name everything the drawing
// reads (size, colours, skin, style, scheme, hover, texts): a new look makes a new key and
// old pictures age out; a picture not drawn for a whole half minute of media time goes at
// the next look the cache takes, at most a minute later. Main thread only.
namespace PaintCache {

// Paints `draw` (in the painter's own coordinates) through the cache. `bounds` holds all
// that the drawing touches. The drawing sets its own pen, brush and font; it inherits only
// the render hints. Draws directly, uncached, when the painter rotates, shears or
// flips, fades (opacity below 1), does not compose "source over", or cannot be reached by
// pixels (no device), or when caching is switched off.
void paint(QPainter& painter, const QRectF& bounds, const QString& key, const std::function<void(QPainter&)>& draw);

// Draws `text` into `room` with `flags`, as QPainter::drawText does (clipped to the room),
// in `font` and `colour`, through the cache. Laying out text is the dearest part of a
// label that paints every frame.
void text(QPainter& painter, const QRectF& room, int flags, const QString& text, const QFont& font,
          const QColor& colour);

// Switches caching off and on for the process (checks compare against direct paints);
// pictures already kept stay and are used again once it is back on.
void setEnabled(bool on);
bool enabled();
// How many pictures have been recorded so far.
int records();
// Lets every kept picture go, so the next paint of each look records it anew (a check that
// counts recordings starts from here, whatever ran before it in the process).
void clear();

} // namespace PaintCache

} // namespace vetra
