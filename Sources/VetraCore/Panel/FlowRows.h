#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

namespace vetra {

// The wrapping rule of the panel's chip rows: children go left to right and a child starts
// a new line when the line is not empty and it would pass the width. A child wider than
// the width gets a line of its own and is never shrunk; lines align their children at the
// top, and centred lines are inset by half of what they leave free (never negatively).
namespace FlowRows {
// The size claimed for `width` (600 when none is offered): always the whole width, and the
// lines' height without spacing after the last.
QSizeF measure(const QList<QSizeF>& sizes, double width, double spacing);
// The top-left corner of each child inside bounds starting at (0, 0).
QList<QPointF> place(const QList<QSizeF>& sizes, double width, double spacing, bool centred);
} // namespace FlowRows

} // namespace vetra
