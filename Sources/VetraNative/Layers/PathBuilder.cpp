#include "VetraNative/Layers/PathBuilder.h"

namespace vetra {

namespace {

// A point certainly different from `p`, for an element that is moved onto `p` at once.
QPointF away(const QPointF& p) { return p + QPointF(1, 1); }

QPointF current(const QPainterPath& path) { return path.elementCount() ? path.currentPosition() : QPointF(); }

} // namespace

PathBuilder& PathBuilder::moveTo(const QPointF& p) {
    path_.moveTo(p);
    start_ = p;
    return *this;
}

PathBuilder& PathBuilder::lineTo(const QPointF& p) {
    if (path_.elementCount() && p == current(path_)) {
        path_.lineTo(away(p));
        path_.setElementPositionAt(path_.elementCount() - 1, p.x(), p.y());
    } else {
        path_.lineTo(p);
    }
    return *this;
}

PathBuilder& PathBuilder::cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& end) {
    if (path_.elementCount() && c1 == current(path_) && c2 == c1 && end == c2) {
        path_.cubicTo(away(c1), c2, end);
        path_.setElementPositionAt(path_.elementCount() - 3, c1.x(), c1.y());
    } else {
        path_.cubicTo(c1, c2, end);
    }
    return *this;
}

PathBuilder& PathBuilder::closeSubpath() {
    if (!path_.elementCount()) return *this;
    lineTo(start_);
    path_.closeSubpath();
    return *this;
}

} // namespace vetra
