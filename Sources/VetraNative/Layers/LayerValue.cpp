#include "VetraNative/Layers/LayerValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vetra::layervalue {

namespace {

using Flat = std::vector<double>;

void pushColor(Flat& out, const QColor& c) {
    if (!c.isValid()) {
        // No colour blends as clear, so a fill can fade in from nothing.
        out.insert(out.end(), {0, 0, 0, 0});
        return;
    }
    const QColor rgb = c.toRgb();
    out.insert(out.end(), {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()});
}

QColor colorAt(const Flat& f, size_t i) {
    auto clamp01 = [](double x) { return std::clamp(x, 0.0, 1.0); };
    return QColor::fromRgbF(float(clamp01(f[i])), float(clamp01(f[i + 1])), float(clamp01(f[i + 2])),
                            float(clamp01(f[i + 3])));
}

bool flatten(const LayerValue& v, Flat& out) {
    out.clear();
    if (auto d = std::get_if<double>(&v)) {
        out = {*d};
    } else if (auto p = std::get_if<QPointF>(&v)) {
        out = {p->x(), p->y()};
    } else if (auto s = std::get_if<QSizeF>(&v)) {
        out = {s->width(), s->height()};
    } else if (auto r = std::get_if<QRectF>(&v)) {
        out = {r->x(), r->y(), r->width(), r->height()};
    } else if (auto c = std::get_if<QColor>(&v)) {
        pushColor(out, *c);
    } else if (auto t = std::get_if<Transform>(&v)) {
        out = {t->translationX, t->translationY, t->scaleX, t->scaleY, t->rotationZ, t->rotationX, t->skew};
    } else if (auto path = std::get_if<QPainterPath>(&v)) {
        out.reserve(size_t(path->elementCount()) * 2);
        for (int i = 0; i < path->elementCount(); ++i) {
            const auto e = path->elementAt(i);
            out.push_back(e.x);
            out.push_back(e.y);
        }
    } else if (auto list = std::get_if<QList<double>>(&v)) {
        out.assign(list->begin(), list->end());
    } else if (auto colors = std::get_if<QList<QColor>>(&v)) {
        for (const auto& c : *colors)
            pushColor(out, c);
    } else {
        return false;
    }
    return true;
}

// Rebuilds a value of the kind of `like` from numbers.
LayerValue unflatten(const LayerValue& like, const Flat& f) {
    if (std::holds_alternative<double>(like)) return f[0];
    if (std::holds_alternative<QPointF>(like)) return QPointF(f[0], f[1]);
    if (std::holds_alternative<QSizeF>(like)) return QSizeF(f[0], f[1]);
    if (std::holds_alternative<QRectF>(like)) return QRectF(f[0], f[1], f[2], f[3]);
    if (std::holds_alternative<QColor>(like)) return colorAt(f, 0);
    if (std::holds_alternative<Transform>(like)) {
        return Transform{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
    }
    if (auto path = std::get_if<QPainterPath>(&like)) {
        QPainterPath out = *path;
        for (int i = 0; i < out.elementCount(); ++i)
            out.setElementPositionAt(i, f[2 * i], f[2 * i + 1]);
        return out;
    }
    if (std::holds_alternative<QList<double>>(like)) return QList<double>(f.begin(), f.end());
    if (std::holds_alternative<QList<QColor>>(like)) {
        QList<QColor> out;
        for (size_t i = 0; i + 3 < f.size(); i += 4)
            out.push_back(colorAt(f, i));
        return out;
    }
    return like;
}

bool sameShape(const LayerValue& a, const LayerValue& b) {
    if (a.index() != b.index()) return false;
    if (auto pa = std::get_if<QPainterPath>(&a)) {
        const auto& pb = std::get<QPainterPath>(b);
        if (pa->elementCount() != pb.elementCount()) return false;
        for (int i = 0; i < pa->elementCount(); ++i) {
            if (pa->elementAt(i).type != pb.elementAt(i).type) return false;
        }
        return true;
    }
    if (auto la = std::get_if<QList<double>>(&a)) return la->size() == std::get<QList<double>>(b).size();
    if (auto ca = std::get_if<QList<QColor>>(&a)) return ca->size() == std::get<QList<QColor>>(b).size();
    return !std::holds_alternative<QImage>(a) && !std::holds_alternative<std::monostate>(a);
}

// A colour that is no colour takes the kind of the other side, so that nothing -> red blends.
bool colorPair(const LayerValue& a, const LayerValue& b) {
    return std::holds_alternative<QColor>(a) && std::holds_alternative<QColor>(b);
}

} // namespace

bool isEmpty(const LayerValue& v) { return std::holds_alternative<std::monostate>(v); }

bool same(const LayerValue& a, const LayerValue& b) {
    if (a.index() != b.index()) return false;
    if (auto ia = std::get_if<QImage>(&a)) return ia->cacheKey() == std::get<QImage>(b).cacheKey();
    return a == b;
}

LayerValue interpolate(const LayerValue& a, const LayerValue& b, double t) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    if (!sameShape(a, b) && !colorPair(a, b)) return t < 0.5 ? a : b;
    if (colorPair(a, b) && !std::get<QColor>(a).isValid() && !std::get<QColor>(b).isValid()) return a;
    Flat fa, fb;
    flatten(a, fa);
    flatten(b, fb);
    for (size_t i = 0; i < fa.size(); ++i)
        fa[i] += (fb[i] - fa[i]) * t;
    return unflatten(std::get_if<QColor>(&a) ? LayerValue(QColor(Qt::black)) : a, fa);
}

LayerValue add(const LayerValue& a, const LayerValue& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    if (auto ta = std::get_if<Transform>(&a)) {
        // A whole transform laid over another is applied before it, like concatenation.
        return std::get<Transform>(b).then(*ta);
    }
    if (!sameShape(a, b) && !colorPair(a, b)) return b;
    Flat fa, fb;
    flatten(a, fa);
    flatten(b, fb);
    for (size_t i = 0; i < fa.size(); ++i)
        fa[i] += fb[i];
    return unflatten(std::get_if<QColor>(&a) ? LayerValue(QColor(Qt::black)) : a, fa);
}

LayerValue combine(const LayerValue (&v)[4], const double (&w)[4]) {
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
        ok = sameShape(v[i], v[1]) || colorPair(v[i], v[1]);
    if (!ok || std::holds_alternative<QPainterPath>(v[1])) return interpolate(v[1], v[2], w[2] + w[3]);
    std::array<Flat, 4> f;
    for (int i = 0; i < 4; ++i)
        flatten(v[i], f[i]);
    Flat out(f[1].size(), 0.0);
    for (int i = 0; i < 4; ++i) {
        for (size_t j = 0; j < out.size(); ++j)
            out[j] += w[i] * f[i][j];
    }
    return unflatten(std::get_if<QColor>(&v[1]) ? LayerValue(QColor(Qt::black)) : v[1], out);
}

double toDouble(const LayerValue& v) {
    if (auto d = std::get_if<double>(&v)) return *d;
    return 0.0;
}

} // namespace vetra::layervalue
