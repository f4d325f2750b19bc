#include "VetraNative/Panel/Kit/KitTween.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerHost.h"

#include <cmath>
#include <numbers>
#include <QWidget>

namespace vetra {

namespace {
const QString kKey = QStringLiteral("kit-tween");
const QString kPath = QStringLiteral("position.x");

// Inside a window on screen, under a part of it that was hidden on purpose (a screen behind
// the one shown, a tile on it): nothing of the owner shows. A part that has not been shown
// yet (a new row whose layout shows it in a moment) and a window not shown yet play their
// moves as asked: what they are being built to show comes in sight with them.
bool outOfSight(const QWidget* owner) {
    const QWidget* window = owner->window();
    if (window == owner || !window->isVisible()) return false;
    return hiddenOnPurpose(owner->parentWidget());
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
    // A move nobody sees would keep the frame clock at the screen's rate for its whole length
    // (a list on a screen behind the one on view taking each change of the sessions with an
    // arrival, many a second): at its first frame out of sight it lands, and the owner takes
    // its last frame. Judged at a frame, not when asked: a part being built is often still
    // hidden when its entrance is set going, and shown by the time the frame comes.
    if (moving() && owner_ && outOfSight(owner_)) {
        layer_->removeAnimation(kKey);
        layer_->setPosition(QPointF(target_, 0));
    }
    if (!moving()) {
        disconnect(frames_);
        frames_ = {};
    }
    if (onFrame) onFrame();
    if (owner_) owner_->update();
}

} // namespace vetra
