#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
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
// The record without its specks: grooves, track gaps and rims are circles, so the picture
// never turns; the nine specks (and the label) turn instead, as small layers of their own.
QImage record(double diameter);
struct Speck {
    QPointF centre; // in the record's square, from its bottom left
    double diameter = 0;
};
QList<Speck> specks(double diameter);
QImage sheen(double diameter);
QImage placeholder(double size, bool dark);
// A picture filled into a rounded shape of `size` points (the part `crop` shows, a contents
// rectangle measured from the bottom), baked once per picture, part, size and radius: a
// layer shows it without clipping to its corners, which would cost a picture of its own
// on every frame it moves.
QImage cut(const QImage& art, const QRectF& crop, QSizeF size, double radius);
// The soft black shadow of a rectangle or a disc of `shape` points, blurred with `sigma`
// points, on a picture `shadeMargin(sigma)` larger on every side. Baked, so a moving or
// breathing layer shows it without blurring anew each frame.
QImage shade(QSizeF shape, bool round, double sigma);
double shadeMargin(double sigma);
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
// Lets every baked picture go; pictures still laid on a layer stay with it.
void clear();
} // namespace MusicBake

} // namespace vetra
