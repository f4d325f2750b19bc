#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;

namespace vetra {

// The drawings of the poster stage (the record, its sheen, the placeholder artwork), baked
// once per size at twice the size in pixels and kept while fewer than 41 are kept (past 40
// the cache starts again), and the colours taken from a song's artwork. Drawing coordinates
// grow upwards from the bottom left, as the stage's layers do. Main thread only.
namespace MusicBake {
// The cached drawing: `draw` paints into a `size`-point square picture once per key.
QImage image(const QString& key, QSizeF size, const std::function<void(QPainter&)>& draw);
QImage record(double diameter);
QImage sheen(double diameter);
QImage placeholder(double size, bool dark);
// The accent of a song (its line and knob), from the artwork's dominant hue.
QColor accent(const QImage& art);
// The deep ground under the poster, from the artwork's lower half.
QColor deep(const QImage& art, bool dark);
// The square picture inside a letter-boxed thumbnail, as a contents rectangle.
QRectF square(const QImage& image);
// A size as the keys write it: shortest form, whole numbers with ".0" ("120.0", "33.5").
QString sizeText(double size);
int cachedCount();
void clearForTesting();
} // namespace MusicBake

} // namespace vetra
