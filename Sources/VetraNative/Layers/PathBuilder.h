#pragma once

#include <QPainterPath>

namespace vetra {

// Builds a QPainterPath that keeps every element it is given. QPainterPath drops a line to
// the point it is at and a curve whose points all coincide; a shape built from the same
// steps then has fewer elements whenever a part of it shrinks to nothing (a neck of zero
// width, a corner of radius 0), and a path animation between it and a grown shape can
// only switch instead of blending. Paths of one recipe built here always blend.
class PathBuilder {
public:
    PathBuilder& moveTo(const QPointF& p);
    PathBuilder& lineTo(const QPointF& p);
    PathBuilder& cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& end);
    // Closes with an explicit line back to the start (of length 0 when already there).
    PathBuilder& closeSubpath();

    const QPainterPath& path() const { return path_; }

private:
    QPainterPath path_;
    QPointF start_;
};

} // namespace vetra
