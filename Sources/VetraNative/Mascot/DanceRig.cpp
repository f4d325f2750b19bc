#include "VetraNative/Mascot/DanceRig.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotMotion.h"

#include <QPainterPath>
#include <cmath>

namespace vetra {

namespace {

constexpr double side = 34;

// A pose: translate, then turn (degrees), then scale, each in the frame of the one before.
Transform pose(double x, double y, double tilt, double sx, double sy) {
    Transform t;
    t.translationX = x;
    t.translationY = y;
    t.rotationZ = tilt * M_PI / 180.0;
    t.scaleX = sx;
    t.scaleY = sy;
    return t;
}

QColor white(double level) {
    const int v = int(std::lround(level * 255));
    return QColor(v, v, v);
}

} // namespace

DanceRig::DanceRig(std::shared_ptr<MascotLayer> vetra) : vetra_(std::move(vetra)) {
    layer_ = Layer::create();
    layer_->setBounds(QRectF(0, 0, side, side));
    layer_->setAnchorPoint(QPointF(0.5, 0.16));
    layer_->setName(QStringLiteral("dance-rig"));
    if (vetra_) {
        vetra_->setFrame(QRectF(0, 0, side, side));
        layer_->addSublayer(vetra_);
    }
    phones_ = Layer::create();
    phones_->setAnchorPoint(QPointF(0.5, 0.5));
    phones_->setFrame(QRectF(0, 0, side, side));
    phones_->setOpacity(0);

    band_ = ShapeLayer::create();
    band_->setFrame(QRectF(0, 0, side, side));
    QPainterPath arch;
    arch.moveTo(8.65, 20.6);
    arch.cubicTo(8.25, 30.8, 25.25, 30.8, 24.85, 20.6);
    band_->setPath(arch);
    band_->setFillColor(QColor());
    band_->setStrokeColor(white(0.86));
    band_->setLineWidth(1.7);
    band_->setLineCap(LineCap::Round);
    phones_->addSublayer(band_);
    for (double x : {5.75, 23.15}) {
        auto cup = ShapeLayer::create();
        cup->setFrame(QRectF(0, 0, side, side));
        QPainterPath p;
        p.addRoundedRect(QRectF(x, 13.7, 4.6, 7.8), 2.2, 2.2);
        cup->setPath(p);
        cup->setStrokeColor(white(0.86));
        cup->setLineWidth(0.9);
        phones_->addSublayer(cup);
        cups_.push_back(cup);
    }
    restyle();
    layer_->addSublayer(phones_);
}

void DanceRig::restyle() {
    const QColor fill = Atlas::monochrome() ? white(0.18) : QColor::fromRgbF(0.17f, 0.18f, 0.23f);
    for (const auto& cup : cups_) cup->setFillColor(fill);
}

void DanceRig::wear(bool on, bool animated) {
    if (on == wearing_) return;
    wearing_ = on;
    phones_->removeAllAnimations();
    phones_->setOpacity(on ? 1 : 0);
    if (!animated || MascotMotion::systemReduces()) return;
    BasicAnimation fade(QStringLiteral("opacity"), on ? 0.0 : 1.0, on ? 1.0 : 0.0, on ? 0.16 : 0.22);
    phones_->addAnimation(fade, QStringLiteral("fade"));
    SpringAnimation drop(QStringLiteral("transform.translation.y"), on ? 7.0 : 0.0, on ? 0.0 : 6.0, 0.7, 220,
                         on ? 13 : 30);
    phones_->addAnimation(drop, QStringLiteral("drop"));
    if (on) {
        KeyframeAnimation land(QStringLiteral("transform.scale.y"));
        land.values = {1.0, 1.0, 0.9, 1.03, 1.0};
        land.keyTimes = {0, 0.3, 0.5, 0.75, 1};
        land.duration = 0.5;
        layer_->addAnimation(land, QStringLiteral("land"));
    }
}

Transform DanceRig::shownTransform() const {
    const LayerValue v = layer_->presentationValue(QStringLiteral("transform"));
    if (const auto* t = std::get_if<Transform>(&v)) return *t;
    return layer_->transform();
}

void DanceRig::dance(bool on) {
    if (on) {
        const bool wanted = !MascotMotion::systemReduces();
        if (wanted == dancing_) return;
        on = wanted;
    } else if (!dancing_) {
        return;
    }
    dancing_ = on;
    cue_ = DanceCue();
    idling_ = false;
    if (on) {
        idle();
        return;
    }
    const Transform from = shownTransform();
    layer_->removeAnimation(danceKey);
    layer_->removeAnimation(idleKey);
    SpringAnimation home(QStringLiteral("transform"), from, Transform::identity(), 1, 200, 18);
    layer_->addAnimation(home, homeKey);
}

void DanceRig::idle() {
    if (idling_) return;
    idling_ = true;
    KeyframeAnimation sway(QStringLiteral("transform"));
    sway.values = {Transform(), pose(-0.4, 0.3, 3, 1, 1), Transform(), pose(0.4, 0.3, -3, 1, 1), Transform()};
    sway.keyTimes = {0, 0.25, 0.5, 0.75, 1};
    sway.timingFunctions = QList<MediaTimingFunction>(4, MediaTimingFunction::easeInEaseOut());
    sway.duration = 2;
    sway.repeatCount = Animation::repeatForever;
    sway.beginTime = std::max(layer_->currentTime(), stepEnds_);
    layer_->addAnimation(sway, idleKey);
}

void DanceRig::step(DanceStep step, std::optional<double> beat) {
    idling_ = false;
    const Transform from = shownTransform();
    layer_->removeAnimation(idleKey);
    Transform hit, settle;
    switch (step) {
    case DanceStep::bob:
        hit = pose(0, -0.8, 0, 1.05, 0.93);
        settle = pose(0, 1.2, 0, 1, 1);
        break;
    case DanceStep::swayLeft:
        hit = pose(-1, -0.8, 7, 1.05, 0.93);
        settle = pose(-0.5, 0.6, 2.5, 1, 1);
        break;
    case DanceStep::swayRight:
        hit = pose(1, -0.8, -7, 1.05, 0.93);
        settle = pose(0.5, 0.6, -2.5, 1, 1);
        break;
    }
    KeyframeAnimation move(QStringLiteral("transform"));
    move.values = {from, hit, settle, Transform()};
    move.keyTimes = {0, 0.22, 0.55, 1};
    move.timingFunctions = QList<MediaTimingFunction>(3, MediaTimingFunction(0.3, 1.25, 0.5, 1));
    move.duration = DanceSteps::duration(beat);
    move.beginTime = layer_->currentTime() - 1.0 / 24;
    layer_->addAnimation(move, danceKey);
    stepEnds_ = move.beginTime + move.duration;
}

} // namespace vetra
