#include "VetraNative/Bots/Views/GrokFace.h"

#include "VetraCore/Bots/SvgPath.h"
#include "VetraNative/Panel/Kit/Decorative.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/Theme.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

namespace vetra {

namespace {

QHash<QString, QPainterPath>& faceOutlines() {
    static QHash<QString, QPainterPath> cache;
    return cache;
}

int& faceOutlinesParsed() {
    static int n = 0;
    return n;
}

QPainterPath faceOutlineFrom(const QString& text) {
    QPainterPath path;
    for (const SvgPath::Op& op : SvgPath::parse(text)) {
        switch (op.kind) {
        case SvgPath::Op::Kind::move:
            path.moveTo(op.points.at(0));
            break;
        case SvgPath::Op::Kind::line:
            path.lineTo(op.points.at(0));
            break;
        case SvgPath::Op::Kind::cubic:
            path.cubicTo(op.points.at(0), op.points.at(1), op.points.at(2));
            break;
        case SvgPath::Op::Kind::quad:
            path.quadTo(op.points.at(0), op.points.at(1));
            break;
        case SvgPath::Op::Kind::close:
            path.closeSubpath();
            break;
        }
    }
    path.setFillRule(Qt::WindingFill);
    return path;
}

QColor faceColour(const QString& hex) {
    const RGBA c = ThemeTokens::rgba(monochromeLook() ? ThemeTokens::grey(hex) : hex);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

double faceMix(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

const QPainterPath& FaceOutline::path(const QString& name, const QString& text) {
    auto& cache = faceOutlines();
    auto it = cache.find(name);
    if (it == cache.end()) {
        ++faceOutlinesParsed();
        it = cache.insert(name, faceOutlineFrom(text));
    }
    return *it;
}

QPainterPath FaceOutline::fitted(const QPainterPath& path, const QRectF& rect) {
    const auto& box = GrokFaceData::viewBox;
    const double scale = std::min(rect.height() / box.height, rect.width() / box.width);
    QTransform t;
    t.translate(rect.left(), rect.top());
    t.scale(scale, scale);
    t.translate(-box.x, -box.y);
    return t.map(path);
}

int FaceOutline::parsed() { return faceOutlinesParsed(); }

GrokFace::Look GrokFace::look(BotMood mood) {
    switch (mood) {
    case BotMood::waiting:
        return {1.08, 1.08, -1, 1, 0};
    case BotMood::working:
        return {1, 0.82, 0, 1, 0};
    case BotMood::done:
    case BotMood::idle:
        return {1, 1, 0, 1, 0};
    case BotMood::sleepy:
        return {1, 0.35, 1, 0.72, -4};
    }
    return {};
}

GrokFace::GrokFace(const std::optional<QString>& shape, const std::optional<QString>& colour,
                   const QString& id, BotMood mood, double size, QWidget* parent)
    : QWidget(parent), face_(GrokFaceData::face(shape, colour, id)), mood_(mood), size_(size),
      from_(look(mood)), to_(look(mood)), change_(new KitTween(this, 1)) {
    // The card or row it sits in says whose face it is and how the bot is doing.
    markDecorative(this);
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration: the card or row says who the bot is.
    setAccessibleName(QString());
}

void GrokFace::setMood(BotMood mood) {
    if (mood == mood_) return;
    from_ = shown();
    to_ = look(mood);
    mood_ = mood;
    change_->set(0);
    change_->animate(1, kitMotion(Motion::spring()));
    update();
}

GrokFace::Look GrokFace::shown() const {
    const double t = change_->value();
    return {faceMix(from_.eyeX, to_.eyeX, t), faceMix(from_.eyeY, to_.eyeY, t), faceMix(from_.dy, to_.dy, t),
            faceMix(from_.opacity, to_.opacity, t), faceMix(from_.tilt, to_.tilt, t)};
}

QSize GrokFace::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void GrokFace::paint(QPainter& p, const GrokFaceData::Face& face, const Look& look, double size) {
    const GrokFaceData::Tune& tune = face.shape.face;
    const double s = size / GrokFaceData::viewBox.width;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(p.opacity() * look.opacity);
    p.translate(0, look.dy);
    p.translate(size / 2, size / 2);
    p.rotate(look.tilt - 8 * face.shape.tiltScale);
    p.translate(-size / 2, -size / 2);

    const QPainterPath body =
        FaceOutline::fitted(FaceOutline::path(face.shape.name, face.shape.path), QRectF(0, 0, size, size));
    // A soft glyph shadow one point below the outline.
    QColor shadow = Theme::ns(QStringLiteral("sh-glyph"));
    for (int i = 0; i < 3; ++i) {
        QColor layer = shadow;
        layer.setAlphaF(shadow.alphaF() / 3);
        p.setPen(QPen(layer, 1 + i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(layer);
        p.drawPath(body.translated(0, 1));
    }
    QLinearGradient fill(0, 0, size, size);
    const QColor from = faceColour(face.colour.from), to = faceColour(face.colour.to);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(body);
    // A face near black (the black bot) would sink into a dark card and swallow its dark
    // eyes: there it keeps a light rim, and its eyes are light in either scheme.
    const bool darkFace = (from.lightness() + to.lightness()) / 2 < 60;
    const ThemeName scheme = Theme::appearance();
    if (darkFace && scheme == ThemeName::dark) {
        p.setPen(QPen(QColor(255, 255, 255, 110), std::max(1.0, size / 40), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(body);
        p.setPen(Qt::NoPen);
    }

    const auto& e = GrokFaceData::eye;
    const double he = GrokFaceData::he, pad = -GrokFaceData::viewBox.x;
    const double w = 2 * e.rx * tune.eye * s * look.eyeX;
    const double h = 2 * e.ry * tune.eye * tune.sy * s * look.eyeY;
    const double cx = (tune.x + he + pad) * s, cy = (tune.y + he - e.up * tune.sy + pad) * s;
    const double gap = e.gap * tune.sx * s;
    p.setBrush(darkFace ? QColor(240, 240, 245) : TokenStyle::resolved(QStringLiteral("ink-fixed"), scheme));
    for (int k : {-1, 1})
        p.drawEllipse(QPointF(cx + k * gap, cy), w / 2, h / 2);
    p.restore();
}

void GrokFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, face_, shown(), size_);
}

} // namespace vetra
