#pragma once

#include "VetraNative/Layers/Transform.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <variant>

namespace vetra {

// The value of one animatable layer property, or of one part of it ("position.x" is a
// double, "bounds.size" a size). Colours, colour lists, number lists, images and paths
// are values too, so that every property can be read, set and animated by key path.
using LayerValue = std::variant<std::monostate, double, QPointF, QSizeF, QRectF, QColor, Transform,
                                QPainterPath, QImage, QList<QColor>, QList<double>>;

namespace layervalue {

bool isEmpty(const LayerValue& v);
// Exact equality of two values of the same kind (images by their cache key).
bool same(const LayerValue& a, const LayerValue& b);

// a + (b - a) * t, for t outside 0...1 too (springs overshoot). Colours blend in their
// RGBA components; transforms part by part; paths point by point when both have the same
// elements; lists item by item when both have the same length. Anything that cannot be
// blended (images, paths or lists of another shape, values of different kinds) switches
// from a to b at t = 0.5.
LayerValue interpolate(const LayerValue& a, const LayerValue& b, double t);

// a + b: how an additive animation lays its value over the value below it. Transform
// parts add (a scale of 0.02 added to 1 gives 1.02); a whole added transform is
// concatenated. Kinds that do not add give b.
LayerValue add(const LayerValue& a, const LayerValue& b);

// w0 v0 + w1 v1 + w2 v2 + w3 v3 over values of one numeric kind (the cubic keyframe
// curve). Values that cannot be combined give interpolate(v1, v2, w2 + w3).
LayerValue combine(const LayerValue (&v)[4], const double (&w)[4]);

// A double read from a value of any numeric kind (a number as it is); 0 otherwise.
double toDouble(const LayerValue& v);

} // namespace layervalue

} // namespace vetra
