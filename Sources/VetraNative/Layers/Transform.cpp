#include "VetraNative/Layers/Transform.h"

#include <cmath>

namespace vetra {

Transform Transform::translation(double x, double y) {
    Transform t;
    t.translationX = x;
    t.translationY = y;
    return t;
}

Transform Transform::scale(double x, double y) {
    Transform t;
    t.scaleX = x;
    t.scaleY = y;
    return t;
}

Transform Transform::rotation(double radians) {
    Transform t;
    t.rotationZ = radians;
    return t;
}

Transform Transform::rotationAboutX(double radians) {
    Transform t;
    t.rotationX = radians;
    return t;
}

Transform Transform::fromMatrix(const QTransform& m) {
    // m maps (x, y) to (m11 x + m21 y + dx, m12 x + m22 y + dy). Its linear part is
    // R(θ) · Skew(k) · Scale(sx, sy): the first column is sx (cos θ, sin θ); the second,
    // turned back by θ, is (k sy, sy).
    Transform t;
    t.translationX = m.dx();
    t.translationY = m.dy();
    const double a = m.m11(), b = m.m12(), c = m.m21(), d = m.m22();
    double sx = std::hypot(a, b);
    double theta = sx > 0 ? std::atan2(b, a) : 0.0;
    const double cs = std::cos(theta), sn = std::sin(theta);
    const double c2 = cs * c + sn * d;
    const double d2 = -sn * c + cs * d;
    t.scaleX = sx;
    t.scaleY = d2;
    t.skew = std::abs(d2) > 1e-12 ? c2 / d2 : 0.0;
    t.rotationZ = theta;
    return t;
}

QTransform Transform::matrix() const {
    const double cy = std::cos(rotationX);
    const double cs = std::cos(rotationZ), sn = std::sin(rotationZ);
    // Linear part L = R · X · K · S with X = diag(1, cos rx), K = [[1, k], [0, 1]].
    // Columns of K · S: (sx, 0) and (k sy, sy); X scales their y; R turns them.
    const double c1x = scaleX, c1y = 0;
    const double c2x = skew * scaleY, c2y = scaleY * cy;
    const double a = cs * c1x - sn * c1y, b = sn * c1x + cs * c1y;
    const double c = cs * c2x - sn * c2y, d = sn * c2x + cs * c2y;
    return QTransform(a, b, c, d, translationX, translationY);
}

bool Transform::isIdentity() const { return *this == Transform{}; }

Transform Transform::then(const Transform& next) const { return fromMatrix(matrix() * next.matrix()); }

} // namespace vetra
