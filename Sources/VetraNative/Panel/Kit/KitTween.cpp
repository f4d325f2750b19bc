#include "VetraNative/Panel/Kit/KitTween.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"

#include <cmath>
#include <numbers>
#include <QWidget>

namespace vetra {

namespace {
const QString kKey = QStringLiteral("kit-tween");
const QString kPath = QStringLiteral("position.x");

// Inside a window on screen, under a part of it that is hidden (a screen behind the one
// shown, a tile on it): nothing of the owner shows. A window not shown yet plays its moves as
// asked, since what it is being built to show comes in sight with it.
bool outOfSight(const QWidget* owner) {
    const QWidget* window = owner->window();
    if (window == owner || !window->isVisible()) return false;
    for (const QWidget* w = owner->parentWidget(); w && w != window; w = w->parentWidget())
        if (w->isHidden()) return true;
    return false;
}
} // namespace

KitTween::KitTween(QWidget* owner, double value) : QObject(owner), owner_(owner), layer_(Layer::create()), target_(value) {
    layer_->setPosition(QPointF(value, 0));
}

KitTween::~KitTween() {
    disconnect(frames_);
    layer_->removeAnimation(kKey);
}

double KitTween::value() const {
    // At rest the layer shows its model: no presentation to work out.
    if (!moving()) return target_;
    return layervalue::toDouble(layer_->presentationValue(kPath));
}

bool KitTween::moving() const { return layer_->animation(kKey) != nullptr; }

void KitTween::set(double to) {
    target_ = to;
    layer_->removeAnimation(kKey);
    layer_->setPosition(QPointF(to, 0));
    if (owner_) owner_->update();
}

void KitTween::animate(double to, const MotionCurve& curve, double delay) {
    if (to == target_ && (moving() || value() == to)) return;
    if (!(curve.length() > 0)) {
        set(to);
        return;
    }
    // A move nobody sees would keep the frame clock at the screen's rate for its whole length
    // (a list off screen taking each change of the sessions with an arrival, many a second):
    // it lands at once, and the owner takes its last frame.
    if (owner_ && outOfSight(owner_)) {
        set(to);
        if (onFrame) onFrame();
        return;
    }
    const double from = value();
    target_ = to;
    std::shared_ptr<BasicAnimation> move;
    if (curve.kind == MotionCurve::Kind::spring) {
        // A unit mass: stiffness (2π / response)², damping 2ζ · 2π / response.
        const double w0 = 2 * std::numbers::pi / curve.response;
        move = std::make_shared<SpringAnimation>(kPath, from, to, 1.0, w0 * w0, 2 * curve.damping * w0);
    } else {
        move = std::make_shared<BasicAnimation>(kPath, from, to, curve.duration);
        if (curve.kind == MotionCurve::Kind::easeOut) move->timingFunction = MediaTimingFunction::easeOut();
        else if (curve.kind == MotionCurve::Kind::bezier)
            move->timingFunction = MediaTimingFunction(curve.x1, curve.y1, curve.x2, curve.y2);
    }
    if (delay > 0) {
        move->beginTime = layer_->convertTime(currentMediaTime(), nullptr) + delay;
        move->fillMode = FillMode::Backwards;
    }
    layer_->setPosition(QPointF(to, 0));
    layer_->addAnimation(*move, kKey);
    if (!frames_) frames_ = connect(&FrameClock::shared(), &FrameClock::frame, this, &KitTween::frame);
    if (owner_) owner_->update();
}

void KitTween::frame() {
    if (!moving()) {
        disconnect(frames_);
        frames_ = {};
    }
    if (onFrame) onFrame();
    if (owner_) owner_->update();
}

} // namespace vetra
