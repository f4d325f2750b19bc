#include "VetraNative/Panel/Kit/Motion.h"

#include "VetraNative/Layers/MediaTimingFunction.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QHash>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace vetra {

namespace {

// Damped spring of unit mass: natural frequency 2π / response, damping fraction ζ.
double springAt(double response, double zeta, double t) {
    if (t <= 0) return 0;
    if (!(response > 0)) return 1;
    const double w0 = 2 * std::numbers::pi / response;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
    }
    // Critically damped (or more): no overshoot.
    return 1 - std::exp(-w0 * t) * (1 + w0 * t);
}

double springLength(double response, double zeta) {
    if (!(response > 0)) return 0;
    const double w0 = 2 * std::numbers::pi / response;
    // The envelope e^(-ζω t) falls below 0.1 % of the distance.
    return std::log(1000.0) / (std::min(zeta, 1.0) * w0);
}

template <const MotionCurve& (*Curve)()> qreal easingOf(qreal progress) {
    const MotionCurve& c = Curve();
    return c.at(progress * c.length());
}

const char* const kInkProperty = "vetraTileInk";

class TileGlyphHolder : public QObject {
public:
    explicit TileGlyphHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("vetraTileGlyph")); }
    TileGlyph glyph;
};

TileGlyphHolder* holderOf(const QWidget* w) {
    for (QObject* child : w->children())
        if (auto* h = dynamic_cast<TileGlyphHolder*>(child)) return h;
    return nullptr;
}

} // namespace

MotionCurve MotionCurve::bezier(double x1, double y1, double x2, double y2, double duration) {
    MotionCurve c;
    c.kind = Kind::bezier;
    c.duration = duration;
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    return c;
}

double MotionCurve::at(double t) const {
    switch (kind) {
    case Kind::bezier:
        return duration > 0 ? MediaTimingFunction(x1, y1, x2, y2).evaluate(std::clamp(t / duration, 0.0, 1.0)) : 1.0;
    case Kind::spring: return springAt(response, damping, t);
    // The layer engine's ease-out, the one a kit tween moves along.
    case Kind::easeOut:
        return duration > 0 ? MediaTimingFunction::easeOut().evaluate(std::clamp(t / duration, 0.0, 1.0)) : 1.0;
    case Kind::linear: return duration > 0 ? std::clamp(t / duration, 0.0, 1.0) : 1.0;
    }
    return 1;
}

double MotionCurve::length() const { return kind == Kind::spring ? springLength(response, damping) : duration; }

int MotionCurve::lengthMs() const { return int(std::lround(length() * 1000)); }

QEasingCurve MotionCurve::easing() const {
    if (kind == Kind::linear) return QEasingCurve(QEasingCurve::Linear);
    if (kind == Kind::bezier) {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
        return c;
    }
    if (kind == Kind::easeOut) {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }
    QEasingCurve c;
    if (this == &Motion::spring()) c.setCustomType(&easingOf<Motion::spring>);
    else if (this == &Motion::snappy()) c.setCustomType(&easingOf<Motion::snappy>);
    else if (this == &Motion::pressUp()) c.setCustomType(&easingOf<Motion::pressUp>);
    else c = QEasingCurve(QEasingCurve::OutBack); // a spring of another caller: close enough
    return c;
}

namespace Motion {
const MotionCurve& spring() {
    static const MotionCurve c{MotionCurve::Kind::spring, 0.42, 0.72, 0};
    return c;
}
const MotionCurve& snappy() {
    static const MotionCurve c{MotionCurve::Kind::spring, 0.28, 0.82, 0};
    return c;
}
const MotionCurve& pressDown() {
    static const MotionCurve c{MotionCurve::Kind::easeOut, 0, 1, 0.1};
    return c;
}
const MotionCurve& pressUp() {
    static const MotionCurve c{MotionCurve::Kind::spring, 0.35, 0.55, 0};
    return c;
}
const MotionCurve& fade() {
    static const MotionCurve c{MotionCurve::Kind::easeOut, 0, 1, 0.18};
    return c;
}
const MotionCurve& cut() {
    static const MotionCurve c{MotionCurve::Kind::linear, 0, 1, 0};
    return c;
}
const MotionCurve& enter() {
    static const MotionCurve c = MotionCurve::bezier(0.23, 1, 0.32, 1, 0.22);
    return c;
}
} // namespace Motion

const MotionCurve& kitMotion(const MotionCurve& spring) {
    if (!spec(Theme::skin()).motion.animatesPanel) return Motion::cut();
    if (ThemeController::shared().reduceMotion()) return Motion::fade();
    return spring;
}

PressLook pressLook(bool pressed, bool enabled, bool reduceMotion) {
    PressLook look;
    look.scale = pressed && !reduceMotion ? 0.95 : 1.0;
    look.opacity = !enabled ? 0.45 : (pressed && reduceMotion ? 0.7 : 1.0);
    return look;
}

const MotionCurve& pressCurve(bool pressed) { return pressed ? Motion::pressDown() : Motion::pressUp(); }

PressStyle::PressStyle(QAbstractButton* button, std::function<bool()> reduceMotion)
    : QObject(button), button_(button), reduceMotion_(std::move(reduceMotion)) {
    if (!reduceMotion_) reduceMotion_ = [] { return ThemeController::shared().reduceMotion(); };
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double p = v.toDouble();
        look_ = {from_.scale + (target_.scale - from_.scale) * p, from_.opacity + (target_.opacity - from_.opacity) * p};
        if (button_) button_->update();
    });
    connect(button, &QAbstractButton::pressed, this, &PressStyle::update);
    connect(button, &QAbstractButton::released, this, &PressStyle::update);
    button->installEventFilter(this);
    target_ = look_ = pressLook(button->isDown(), button->isEnabled(), reduceMotion_());
}

bool PressStyle::eventFilter(QObject* watched, QEvent* event) {
    // Compared as the parent object: a button being destroyed is no longer a button to downcast.
    if (event->type() == QEvent::EnabledChange && watched == parent()) update();
    return QObject::eventFilter(watched, event);
}

void PressStyle::update() {
    if (!button_) return;
    const bool pressed = button_->isDown();
    const PressLook next = pressLook(pressed, button_->isEnabled(), reduceMotion_());
    if (next == target_) return;
    animation_->stop();
    from_ = look_;
    target_ = next;
    const MotionCurve& curve = pressCurve(pressed);
    animation_->setDuration(std::max(1, curve.lengthMs()));
    animation_->setEasingCurve(curve.easing());
    animation_->start();
}

void PressStyle::apply(QPainter& painter, const QRectF& rect) const {
    const QPointF c = rect.center();
    painter.translate(c);
    painter.scale(look_.scale, look_.scale);
    painter.translate(-c);
    painter.setOpacity(painter.opacity() * look_.opacity);
}

KitSwap kitSwap(const SkinSpec& spec, bool reduceMotion) {
    if (!spec.motion.animatesPanel) return KitSwap::instant;
    if (reduceMotion) return KitSwap::fade;
    if (spec.motion.blur) return KitSwap::fadeBlur;
    return KitSwap::fade;
}

KitSwap kitSwap() { return kitSwap(spec(Theme::skin()), ThemeController::shared().reduceMotion()); }

void applyBlur(QWidget* widget, double radius) {
    if (!widget) return;
    if (!(radius > 0)) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* blur = qobject_cast<QGraphicsBlurEffect*>(widget->graphicsEffect());
    if (!blur) {
        blur = new QGraphicsBlurEffect(widget);
        // Edges fade out rather than being kept opaque.
        blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
        widget->setGraphicsEffect(blur);
    }
    blur->setBlurRadius(radius);
}

namespace TileEnvironment {

void setInk(QWidget* tile, const TokenStyle& ink) {
    if (tile) tile->setProperty(kInkProperty, ink.token);
}

TokenStyle ink(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kInkProperty);
        if (v.isValid()) return TokenStyle{v.toString()};
    }
    return TokenStyle{QStringLiteral("ink")};
}

void setGlyph(QWidget* tile, const TileGlyph& glyph) {
    if (!tile) return;
    auto* holder = holderOf(tile);
    if (!holder) holder = new TileGlyphHolder(tile);
    holder->glyph = glyph;
}

TileGlyph glyph(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* holder = holderOf(w)) return holder->glyph;
    }
    return TileGlyph{};
}

namespace {
// The cards dark of their own, each with the watch that forgets it when it goes. Every control
// reads its scheme at every paint: with no dark card on screen (nearly always) that is one
// look at an empty table, and otherwise one look per ancestor, never a property read by name.
QHash<const QWidget*, QMetaObject::Connection>& darkTiles() {
    static QHash<const QWidget*, QMetaObject::Connection> tiles;
    return tiles;
}
} // namespace

void setDark(QWidget* tile, bool dark) {
    if (!tile || dark == darkTiles().contains(tile)) return;
    if (!dark) {
        QObject::disconnect(darkTiles().take(tile));
        return;
    }
    darkTiles().insert(tile, QObject::connect(tile, &QObject::destroyed, [tile] { darkTiles().remove(tile); }));
}

bool isDark(const QWidget* tile) { return darkTiles().contains(tile); }

ThemeName scheme(const QWidget* widget) {
    if (!darkTiles().isEmpty())
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (darkTiles().contains(w)) return ThemeName::dark;
    return ThemeController::shared().current();
}

} // namespace TileEnvironment

} // namespace vetra
