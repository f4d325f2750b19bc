#pragma once

#include <QPointF>
#include <QTransform>

namespace vetra {

// A layer transform kept as its parts, so that the parts can be read, animated and added
// one by one ("transform.scale.y", "transform.rotation.z", ...) without losing the rest.
//
// The matrix is built, applied to a point, as: scale, then skew (x += skew * y), then the
// rotation about the x axis seen from the front (an orthographic projection, so it only
// shortens y by cos(rotationX)), then the rotation about z, then the translation.
// A layer's transform acts about its anchor point.
struct Transform {
    double translationX = 0;
    double translationY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotationZ = 0; // radians, counter-clockwise in y-up geometry
    double rotationX = 0; // radians
    double skew = 0;

    static Transform identity() { return {}; }
    static Transform translation(double x, double y);
    static Transform scale(double x, double y);
    static Transform scale(double s) { return scale(s, s); }
    static Transform rotation(double radians);
    static Transform rotationAboutX(double radians);
    // The parts of any 2D affine matrix (rotationX comes back folded into the y scale).
    static Transform fromMatrix(const QTransform& m);

    QTransform matrix() const;
    bool isIdentity() const;

    // This transform followed by `next` (points go through this one first). A scale about
    // a point (a, b) is translation(-a, -b).then(scale(s)).then(translation(a, b)).
    Transform then(const Transform& next) const;
    QPointF map(const QPointF& p) const { return matrix().map(p); }

    bool operator==(const Transform& o) const = default;
};

} // namespace vetra
