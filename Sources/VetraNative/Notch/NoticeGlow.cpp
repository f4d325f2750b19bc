#include "VetraNative/Notch/NoticeGlow.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/PathBuilder.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <QHash>
#include <QPainterPathStroker>

namespace vetra {

namespace NoticeGlow {

namespace {

bool monochrome() { return Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome; }

} // namespace

QString clockToken(const QString& liveKind) {
    static const QHash<QString, QString> clockTokens{
        {"ringing", "pink"},        {"call", "blue"},       {"meeting", "blue"},     {"focus", "ink-violet"},
        {"break", "ink-green"},     {"timer", "ink-amber"}, {"stopwatch", "ink-teal"},
    };
    return clockTokens.value(liveKind, QStringLiteral("ink-amber"));
}

QColor color(const Tone& tone) {
    using Kind = Tone::Kind;
    QString token = QStringLiteral("blue");
    double white = 1;
    switch (tone.kind) {
    case Kind::clock:
        token = clockToken(tone.liveKind);
        break;
    case Kind::needsYou:
        token = "pink";
        break;
    case Kind::done:
        token = "ink-green";
        white = 0.74;
        break;
    case Kind::info:
        token = "blue";
        white = 0.5;
        break;
    }
    if (monochrome()) return QColor::fromRgbF(float(white), float(white), float(white), 1);
    return Theme::ns(token, ThemeName::dark);
}

Glow::Glow() {
    below_ = Layer::create();
    below_->setName("glow.below");
    above_ = Layer::create();
    above_->setName("glow.above");
    bloom_ = ShapeLayer::create();
    rim_ = ShapeLayer::create();
    for (const auto& shape : {bloom_, rim_}) {
        shape->setOpacity(0);
        shape->setFillColor(QColor());
    }
    bloom_->setFillColor(Qt::black);
    bloom_->setShadowOffset({0, 0});
    bloom_->setShadowRadius(11);
    bloom_->setShadowOpacity(0.85);
    rim_->setLineWidth(0.75);
    rimMask_ = Layer::create();
    rimMask_->setBackgroundColor(Qt::black);
    rim_->setMask(rimMask_);
    below_->addSublayer(bloom_);
    above_->addSublayer(rim_);
}

void Glow::layout(const QRectF& frame) {
    below_->setFrame(frame);
    above_->setFrame(frame);
    const QRectF own(0, 0, frame.width(), frame.height());
    bloom_->setFrame(own);
    rim_->setFrame(own);
    // Never along the top two points, where the pill meets the screen edge (y up).
    rimMask_->setFrame({0, 0, frame.width(), std::max(frame.height() - 2, 0.0)});
}

void Glow::paint() {
    if (!tone_) return;
    const QColor c = color(*tone_);
    bloom_->setShadowColor(c);
    rim_->setStrokeColor(c);
    bloom_->setShadowOpacity(monochrome() ? 0.6 : 0.85);
}

void Glow::show(const Tone& tone) {
    const bool wasShown = tone_.has_value();
    // What shows now, before the running animations go.
    const double bloomNow = layervalue::toDouble(bloom_->presentationValue("opacity"));
    const double rimNow = layervalue::toDouble(rim_->presentationValue("opacity"));
    tone_ = tone;
    paint();
    rim_->removeAllAnimations();
    bloom_->removeAnimation("breathe");
    if (systemReducesMotion()) {
        bloom_->setOpacity(0);
        rim_->setOpacity(0.45);
        return;
    }
    KeyframeAnimation flare("opacity");
    flare.values = {wasShown ? bloomNow : 0.0, 1.0, 0.45, 0.85, 0.3};
    flare.keyTimes = {0, 0.22, 0.5, 0.72, 1};
    const auto ease = MediaTimingFunction::easeInEaseOut();
    flare.timingFunctions = {ease, ease, ease, ease};
    flare.duration = 2.4;
    bloom_->addAnimation(flare, "breathe");
    bloom_->setOpacity(0.3);
    BasicAnimation in("opacity", rimNow, 0.45, 0.3);
    rim_->addAnimation(in, "in");
    rim_->setOpacity(0.45);
}

void Glow::hide() {
    if (!tone_) return;
    tone_.reset();
    for (const auto& shape : {bloom_, rim_}) {
        const double from = layervalue::toDouble(shape->presentationValue("opacity"));
        shape->removeAllAnimations();
        shape->addAnimation(BasicAnimation("opacity", from, 0.0, 0.22), "out");
        shape->setOpacity(0);
    }
}

void Glow::restyle() { paint(); }

void Glow::setOutline(const QPainterPath& outline) {
    bloom_->setPath(outline);
    bloom_->setShadowPath(shadowPath(outline));
    rim_->setPath(outline);
}

void Glow::follow(const QList<QPainterPath>& paths, const QList<double>& keyTimes, double duration) {
    if (!tone_ || paths.isEmpty()) return;
    auto keyframes = [&](const LayerPtr& layer, const QString& keyPath, bool shadow) {
        KeyframeAnimation a(keyPath);
        for (const auto& p : paths)
            a.values << (shadow ? shadowPath(p) : p);
        a.keyTimes = keyTimes;
        a.duration = duration;
        a.fillMode = FillMode::Both;
        layer->addAnimation(a, keyPath);
    };
    keyframes(bloom_, "shadowPath", true);
    keyframes(bloom_, "path", false);
    keyframes(rim_, "path", false);
    setOutline(paths.last());
}

QPainterPath outline(const QRectF& rect, double radius) {
    const double r = std::max(std::min({rect.width() / 2, rect.height() / 2, radius}), 0.0);
    const double x0 = rect.left(), x1 = rect.right(), y0 = rect.top(), y1 = rect.bottom();
    constexpr double kappa = 0.5522847498; // a quarter circle as one cubic
    // Built with one structure for every radius, so outlines of a morph blend.
    PathBuilder p;
    p.moveTo({x0, y1});
    p.lineTo({x1, y1});
    p.lineTo({x1, y0 + r});
    p.cubicTo({x1, y0 + r - kappa * r}, {x1 - r + kappa * r, y0}, {x1 - r, y0});
    p.lineTo({x0 + r, y0});
    p.cubicTo({x0 + r - kappa * r, y0}, {x0, y0 + r - kappa * r}, {x0, y0 + r});
    p.closeSubpath();
    return p.path();
}

QPainterPath shadowPath(const QPainterPath& outline) {
    QPainterPathStroker band;
    band.setWidth(14);
    band.setCapStyle(Qt::RoundCap);
    band.setJoinStyle(Qt::RoundJoin);
    band.setMiterLimit(1);
    // Filled together (winding): the outline and the band around it, no boolean work.
    QPainterPath shadow = outline;
    shadow.addPath(band.createStroke(outline));
    shadow.setFillRule(Qt::WindingFill);
    return shadow;
}

} // namespace NoticeGlow

} // namespace vetra
