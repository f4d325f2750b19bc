#pragma once

#include "VetraNative/Panel/Kit/SkinLooks.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace vetra {

// The control bar's icons as vector drawings in a 16-unit box: a stroked part and a filled
// part per kind (most kinds use one). The unit is the rectangle's width / 16.
namespace PanelIconShape {
enum class Part { stroke, fill };
QPainterPath path(PanelIcon::Kind kind, Part part, const QRectF& rect);
// The stroke width in units: 1.4 for setup, 1.6 for close, 1.5 for the rest.
double strokeUnits(PanelIcon::Kind kind);
// The stroke width in points of an icon `size` points square.
double strokeWidth(PanelIcon::Kind kind, double size);
} // namespace PanelIconShape

// Draws an icon into a `size`-point square at `topLeft` in `colour`.
void paintPanelIcon(QPainter& painter, PanelIcon::Kind kind, const QPointF& topLeft, double size, const QColor& colour);

} // namespace vetra
