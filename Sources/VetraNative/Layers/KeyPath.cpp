#include "VetraNative/Layers/KeyPath.h"

#include <QHash>

namespace vetra {

namespace {

using P = KeyPath::Property;
using Part = KeyPath::Part;

enum class Kind { Point, Rect, Transform, Other };

Kind kindOf(P p) {
    switch (p) {
    case P::Position:
    case P::AnchorPoint:
    case P::ShadowOffset:
    case P::StartPoint:
    case P::EndPoint:
        return Kind::Point;
    case P::Bounds:
    case P::ContentsRect:
    case P::ContentsCenter:
        return Kind::Rect;
    case P::Transform:
    case P::SublayerTransform:
        return Kind::Transform;
    default:
        return Kind::Other;
    }
}

const QHash<QString, P>& properties() {
    static const QHash<QString, P> table{
        {"bounds", P::Bounds},
        {"position", P::Position},
        {"anchorPoint", P::AnchorPoint},
        {"transform", P::Transform},
        {"sublayerTransform", P::SublayerTransform},
        {"opacity", P::Opacity},
        {"hidden", P::Hidden},
        {"masksToBounds", P::MasksToBounds},
        {"backgroundColor", P::BackgroundColor},
        {"borderColor", P::BorderColor},
        {"borderWidth", P::BorderWidth},
        {"cornerRadius", P::CornerRadius},
        {"shadowColor", P::ShadowColor},
        {"shadowOpacity", P::ShadowOpacity},
        {"shadowRadius", P::ShadowRadius},
        {"shadowOffset", P::ShadowOffset},
        {"shadowPath", P::ShadowPath},
        {"contents", P::Contents},
        {"contentsRect", P::ContentsRect},
        {"contentsCenter", P::ContentsCenter},
        {"contentsScale", P::ContentsScale},
        {"path", P::Path},
        {"fillColor", P::FillColor},
        {"strokeColor", P::StrokeColor},
        {"lineWidth", P::LineWidth},
        {"strokeStart", P::StrokeStart},
        {"strokeEnd", P::StrokeEnd},
        {"lineDashPhase", P::LineDashPhase},
        {"miterLimit", P::MiterLimit},
        {"colors", P::Colors},
        {"locations", P::Locations},
        {"startPoint", P::StartPoint},
        {"endPoint", P::EndPoint},
    };
    return table;
}

std::optional<Part> partFor(Kind kind, const QString& rest) {
    if (rest.isEmpty()) return Part::Whole;
    switch (kind) {
    case Kind::Point:
        if (rest == "x") return Part::X;
        if (rest == "y") return Part::Y;
        break;
    case Kind::Rect: {
        static const QHash<QString, Part> parts{
            {"origin", Part::Origin}, {"origin.x", Part::OriginX},     {"origin.y", Part::OriginY},
            {"size", Part::Size},     {"size.width", Part::SizeWidth}, {"size.height", Part::SizeHeight},
        };
        if (auto it = parts.find(rest); it != parts.end()) return *it;
        break;
    }
    case Kind::Transform: {
        static const QHash<QString, Part> parts{
            {"scale", Part::Scale},
            {"scale.x", Part::ScaleX},
            {"scale.y", Part::ScaleY},
            {"translation", Part::Translation},
            {"translation.x", Part::TranslationX},
            {"translation.y", Part::TranslationY},
            {"rotation", Part::RotationZ},
            {"rotation.z", Part::RotationZ},
            {"rotation.x", Part::RotationX},
        };
        if (auto it = parts.find(rest); it != parts.end()) return *it;
        break;
    }
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

LayerValue pointPart(const QPointF& p, Part part) {
    switch (part) {
    case Part::X:
        return p.x();
    case Part::Y:
        return p.y();
    default:
        return p;
    }
}

LayerValue rectPart(const QRectF& r, Part part) {
    switch (part) {
    case Part::Origin:
        return r.topLeft();
    case Part::OriginX:
        return r.x();
    case Part::OriginY:
        return r.y();
    case Part::Size:
        return r.size();
    case Part::SizeWidth:
        return r.width();
    case Part::SizeHeight:
        return r.height();
    default:
        return r;
    }
}

LayerValue transformPart(const Transform& t, Part part) {
    switch (part) {
    case Part::Scale:
        return (t.scaleX + t.scaleY) / 2;
    case Part::ScaleX:
        return t.scaleX;
    case Part::ScaleY:
        return t.scaleY;
    case Part::Translation:
        return QSizeF(t.translationX, t.translationY);
    case Part::TranslationX:
        return t.translationX;
    case Part::TranslationY:
        return t.translationY;
    case Part::RotationZ:
        return t.rotationZ;
    case Part::RotationX:
        return t.rotationX;
    default:
        return t;
    }
}

template <typename T> bool take(const LayerValue& v, T& out) {
    if (auto x = std::get_if<T>(&v)) {
        out = *x;
        return true;
    }
    return false;
}

bool takeColor(const LayerValue& v, QColor& out) { return take(v, out); }

bool setPoint(QPointF& p, Part part, const LayerValue& v) {
    double d;
    switch (part) {
    case Part::X:
        if (!take(v, d)) return false;
        p.setX(d);
        return true;
    case Part::Y:
        if (!take(v, d)) return false;
        p.setY(d);
        return true;
    default:
        return take(v, p);
    }
}

bool setRect(QRectF& r, Part part, const LayerValue& v) {
    double d;
    switch (part) {
    case Part::Origin: {
        QPointF o;
        if (!take(v, o)) return false;
        r.moveTopLeft(o);
        return true;
    }
    case Part::OriginX:
        if (!take(v, d)) return false;
        r.moveLeft(d);
        return true;
    case Part::OriginY:
        if (!take(v, d)) return false;
        r.moveTop(d);
        return true;
    case Part::Size: {
        QSizeF s;
        if (!take(v, s)) return false;
        r.setSize(s);
        return true;
    }
    case Part::SizeWidth:
        if (!take(v, d)) return false;
        r.setWidth(d);
        return true;
    case Part::SizeHeight:
        if (!take(v, d)) return false;
        r.setHeight(d);
        return true;
    default:
        return take(v, r);
    }
}

bool setTransform(Transform& t, Part part, const LayerValue& v) {
    if (part == Part::Whole) return take(v, t);
    if (part == Part::Translation) {
        if (auto s = std::get_if<QSizeF>(&v)) {
            t.translationX = s->width();
            t.translationY = s->height();
            return true;
        }
        if (auto p = std::get_if<QPointF>(&v)) {
            t.translationX = p->x();
            t.translationY = p->y();
            return true;
        }
        return false;
    }
    double d;
    if (!take(v, d)) return false;
    switch (part) {
    case Part::Scale:
        t.scaleX = t.scaleY = d;
        break;
    case Part::ScaleX:
        t.scaleX = d;
        break;
    case Part::ScaleY:
        t.scaleY = d;
        break;
    case Part::TranslationX:
        t.translationX = d;
        break;
    case Part::TranslationY:
        t.translationY = d;
        break;
    case Part::RotationZ:
        t.rotationZ = d;
        break;
    case Part::RotationX:
        t.rotationX = d;
        break;
    default:
        return false;
    }
    return true;
}

bool setDouble(double& field, const LayerValue& v) { return take(v, field); }

bool setBool(bool& field, const LayerValue& v) {
    double d;
    if (!take(v, d)) return false;
    field = d != 0;
    return true;
}

} // namespace

KeyPath KeyPath::parse(const QString& keyPath) {
    KeyPath k;
    k.text = keyPath;
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    const QString head = dot < 0 ? keyPath : keyPath.left(dot);
    const QString rest = dot < 0 ? QString() : keyPath.mid(dot + 1);
    const auto it = properties().find(head);
    if (it == properties().end()) return k;
    const auto part = partFor(kindOf(*it), rest);
    if (!part) return k;
    k.property = *it;
    k.part = *part;
    return k;
}

LayerValue KeyPath::get(const LayerProperties& p) const {
    switch (property) {
    case P::Invalid:
        return {};
    case P::Bounds:
        return rectPart(p.bounds, part);
    case P::Position:
        return pointPart(p.position, part);
    case P::AnchorPoint:
        return pointPart(p.anchorPoint, part);
    case P::Transform:
        return transformPart(p.transform, part);
    case P::SublayerTransform:
        return transformPart(p.sublayerTransform, part);
    case P::Opacity:
        return p.opacity;
    case P::Hidden:
        return p.hidden ? 1.0 : 0.0;
    case P::MasksToBounds:
        return p.masksToBounds ? 1.0 : 0.0;
    case P::BackgroundColor:
        return p.backgroundColor;
    case P::BorderColor:
        return p.borderColor;
    case P::BorderWidth:
        return p.borderWidth;
    case P::CornerRadius:
        return p.cornerRadius;
    case P::ShadowColor:
        return p.shadowColor;
    case P::ShadowOpacity:
        return p.shadowOpacity;
    case P::ShadowRadius:
        return p.shadowRadius;
    case P::ShadowOffset:
        return pointPart(p.shadowOffset, part);
    case P::ShadowPath:
        return p.shadowPath ? LayerValue(*p.shadowPath) : LayerValue();
    case P::Contents:
        return p.contents;
    case P::ContentsRect:
        return rectPart(p.contentsRect, part);
    case P::ContentsCenter:
        return rectPart(p.contentsCenter, part);
    case P::ContentsScale:
        return p.contentsScale;
    case P::Path:
        return p.path;
    case P::FillColor:
        return p.fillColor;
    case P::StrokeColor:
        return p.strokeColor;
    case P::LineWidth:
        return p.lineWidth;
    case P::StrokeStart:
        return p.strokeStart;
    case P::StrokeEnd:
        return p.strokeEnd;
    case P::LineDashPhase:
        return p.lineDashPhase;
    case P::MiterLimit:
        return p.miterLimit;
    case P::Colors:
        return p.colors;
    case P::Locations:
        return p.locations;
    case P::StartPoint:
        return pointPart(p.startPoint, part);
    case P::EndPoint:
        return pointPart(p.endPoint, part);
    }
    return {};
}

bool KeyPath::set(LayerProperties& p, const LayerValue& v) const {
    switch (property) {
    case P::Invalid:
        return false;
    case P::Bounds:
        return setRect(p.bounds, part, v);
    case P::Position:
        return setPoint(p.position, part, v);
    case P::AnchorPoint:
        return setPoint(p.anchorPoint, part, v);
    case P::Transform:
        return setTransform(p.transform, part, v);
    case P::SublayerTransform:
        return setTransform(p.sublayerTransform, part, v);
    case P::Opacity:
        return setDouble(p.opacity, v);
    case P::Hidden:
        return setBool(p.hidden, v);
    case P::MasksToBounds:
        return setBool(p.masksToBounds, v);
    case P::BackgroundColor:
        return takeColor(v, p.backgroundColor);
    case P::BorderColor:
        return takeColor(v, p.borderColor);
    case P::BorderWidth:
        return setDouble(p.borderWidth, v);
    case P::CornerRadius:
        return setDouble(p.cornerRadius, v);
    case P::ShadowColor:
        return takeColor(v, p.shadowColor);
    case P::ShadowOpacity:
        return setDouble(p.shadowOpacity, v);
    case P::ShadowRadius:
        return setDouble(p.shadowRadius, v);
    case P::ShadowOffset:
        return setPoint(p.shadowOffset, part, v);
    case P::ShadowPath:
        if (std::holds_alternative<std::monostate>(v)) {
            p.shadowPath.reset();
            return true;
        }
        if (auto path = std::get_if<QPainterPath>(&v)) {
            p.shadowPath = *path;
            return true;
        }
        return false;
    case P::Contents:
        if (std::holds_alternative<std::monostate>(v)) {
            p.contents = QImage();
            return true;
        }
        return take(v, p.contents);
    case P::ContentsRect:
        return setRect(p.contentsRect, part, v);
    case P::ContentsCenter:
        return setRect(p.contentsCenter, part, v);
    case P::ContentsScale:
        return setDouble(p.contentsScale, v);
    case P::Path:
        return take(v, p.path);
    case P::FillColor:
        return takeColor(v, p.fillColor);
    case P::StrokeColor:
        return takeColor(v, p.strokeColor);
    case P::LineWidth:
        return setDouble(p.lineWidth, v);
    case P::StrokeStart:
        return setDouble(p.strokeStart, v);
    case P::StrokeEnd:
        return setDouble(p.strokeEnd, v);
    case P::LineDashPhase:
        return setDouble(p.lineDashPhase, v);
    case P::MiterLimit:
        return setDouble(p.miterLimit, v);
    case P::Colors:
        return take(v, p.colors);
    case P::Locations:
        return take(v, p.locations);
    case P::StartPoint:
        return setPoint(p.startPoint, part, v);
    case P::EndPoint:
        return setPoint(p.endPoint, part, v);
    }
    return false;
}

} // namespace vetra
