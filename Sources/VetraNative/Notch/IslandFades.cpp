#include "VetraNative/Notch/IslandFades.h"

#include "VetraCore/Notch/Goo.h"
#include "VetraCore/Notch/MotionTuning.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Support/GiveBack.h"
#include "VetraNative/Theme/Theme.h"

#include <QPointer>
#include <QWidget>

namespace vetra {

namespace {

// A keyframe track of a mode-change fade: the plan's key times and duration, linear, held
// at both ends, removed when it finishes.
KeyframeAnimation track(const QString& keyPath, const QList<LayerValue>& values, const QList<double>& keyTimes,
                        double seconds) {
    KeyframeAnimation a(keyPath);
    a.values = values;
    a.keyTimes = keyTimes;
    a.duration = seconds;
    a.calculationMode = CalculationMode::Linear;
    a.fillMode = FillMode::Both;
    return a;
}

QList<LayerValue> values(const QList<double>& list) {
    QList<LayerValue> out;
    for (double v : list)
        out << LayerValue(v);
    return out;
}

QList<double> keyTimesOf(const MorphPlan& plan) {
    QList<double> keyTimes;
    for (double t : plan.times)
        keyTimes << (plan.duration > 0 ? t / plan.duration : 1);
    return keyTimes;
}

} // namespace

IslandFades::IslandFades(const IslandMorphState& morph, const LayerPtr& clip, const LayerPtr& under, LayerPtr chip,
                         std::shared_ptr<WidgetLayer> content, std::function<MotionSettings::Blur()> blur)
    : morph_(morph), chip_(std::move(chip)), content_(std::move(content)), blur_(std::move(blur)) {
    // Over the panel and the chip, under the same mask; the clock's traveller crosses above them.
    for (LayerPtr* layer : {&fadeFar_, &fadeNear_, &chipFar_, &chipNear_}) {
        *layer = Layer::create();
        (*layer)->setAnchorPoint({0, 0});
        (*layer)->setHidden(true);
        if (under) {
            clip->insertSublayerBelow(*layer, under.get());
        } else {
            clip->addSublayer(*layer);
        }
    }
    panelShotTimer_.setSingleShot(true);
    panelShotTimer_.setInterval(600);
    connect(&panelShotTimer_, &QTimer::timeout, this, &IslandFades::takePanelShot);
}

// A change of mode fades the panel and the chip; a chip that grows while it is still arriving
// keeps sharpening from where it is.
void IslandFades::morph(const MorphPlan& plan, IslandMode from, IslandMode to, const IslandGeometry& geometry,
                        double scale) {
    if (from != to) {
        between(plan, from, to, geometry, scale);
        return;
    }
    if (to != IslandMode::peek || !chipArriving_ || IslandMoves::reduced() || plan.times.size() < 3) return;
    fadeChip(plan, true, keyTimesOf(plan), IslandMoves::presented(chip_, QStringLiteral("opacity")), geometry, scale);
}

void IslandFades::between(const MorphPlan& plan, IslandMode from, IslandMode to, const IslandGeometry& geometry,
                          double scale) {
    MorphFade::setRadii(MotionTuning::blurRadii(blur_(), spec(Theme::skin()).motion));
    if (IslandMoves::reduced() || plan.times.size() < 3 || !MorphFade::radii()) return;
    const QList<double> keyTimes = keyTimesOf(plan);
    const double seconds = plan.duration / 1000;
    const bool panel = from == IslandMode::expanded || to == IslandMode::expanded;
    if (panel && panelShots_ && !panelShots_->near.isNull() && !panelShots_->far.isNull() && content_->widget()) {
        const Shape& p = geometry.panel;
        const double w = p.right - p.left, h = p.height;
        QList<double> far, near, sharp;
        QList<LayerValue> transforms;
        for (const Look& look : plan.looks) {
            const MorphFade::Weights weights = MorphFade::weights(look.content);
            far << weights.far;
            near << weights.near;
            sharp << weights.sharp;
            transforms << LayerValue(look.content < 1 ? Transform::translation(-w / 2, -h / 2)
                                                            .then(Transform::scale(look.contentScale))
                                                            .then(Transform::translation(w / 2, h / 2 - look.contentShift))
                                                      : Transform::identity());
        }
        {
            Transaction::Scope scope;
            for (const auto& [layer, picture] : {std::pair{fadeFar_, panelShots_->far}, std::pair{fadeNear_, panelShots_->near}}) {
                layer->setContents(picture);
                layer->setBounds({0, 0, w, h});
                layer->setPosition({p.left, geometry.height - h});
                layer->setOpacity(0);
                layer->setHidden(false);
            }
        }
        fadeFar_->addAnimation(track("opacity", values(far), keyTimes, seconds), "fade-opacity");
        fadeNear_->addAnimation(track("opacity", values(near), keyTimes, seconds), "fade-opacity");
        fadeFar_->addAnimation(track("transform", transforms, keyTimes, seconds), "fade-transform");
        fadeNear_->addAnimation(track("transform", transforms, keyTimes, seconds), "fade-transform");
        content_->addAnimation(track("opacity", values(sharp), keyTimes, seconds), "fade-opacity");
    }
    if (from == IslandMode::peek) {
        fadeChip(plan, false, keyTimes, 0, geometry, scale);
    } else if (to == IslandMode::peek) {
        fadeChip(plan, true, keyTimes, 0, geometry, scale);
    }
}

void IslandFades::fadeChip(const MorphPlan& plan, bool arriving, const QList<double>& keyTimes, double from,
                           const IslandGeometry& geometry, double scale) {
    chipArriving_ = arriving;
    const Shape& peek = geometry.peek;
    const double H = geometry.height;
    const QRectF R(peek.left, H - peek.height, peek.right - peek.left, peek.height);
    const MorphFade::ChipTrack chip = MorphFade::chip(plan, peek, arriving);
    QList<double> shown;
    for (double s : chip.shown)
        shown << (1 - from) * s + from;
    // The chip scales about the top centre of the peek, taken into its own coordinates.
    const QRectF frame = chip_->frame();
    const QPointF anchor = chip_->anchorPoint();
    const QPointF pivot(R.center().x() - frame.x() - anchor.x() * chip_->bounds().width(),
                        R.bottom() - frame.y() - anchor.y() * chip_->bounds().height());
    QList<LayerValue> transforms;
    for (double s : chip.scale)
        transforms << LayerValue(Transform::translation(-pivot.x(), -pivot.y())
                                     .then(Transform::scale(s))
                                     .then(Transform::translation(pivot.x(), pivot.y())));
    const double seconds = plan.duration / 1000;
    chip_->addAnimation(track("transform", transforms, keyTimes, seconds), "fade-transform");
    chip_->addAnimation(track("opacity", values(shown), keyTimes, seconds), "fade-opacity");
    const QImage picture = BlurSnapshots::snapshot(*chip_, R, scale, false, chip_->currentTime());
    if (picture.isNull()) return;
    QPointer<IslandFades> self(this);
    const int token = morph_.token();
    BlurSnapshots::blur(picture, scale, true, this,
                        [self, token, R, shown, keyTimes, seconds, scales = chip.scale](QImage near, QImage far) {
        // A newer plan, or a morph that already landed, has no use for late pictures.
        if (!self || self->morph_.token() != token || !self->morph_.moving() || near.isNull() || far.isNull())
            return;
        const MorphFade::WeightTracks w = MorphFade::weights(shown);
        const std::optional<double> start = self->morph_.morphTime(0);
        {
            Transaction::Scope scope;
            for (const auto& [layer, image] : {std::pair{self->chipFar_, far}, std::pair{self->chipNear_, near}}) {
                layer->setContents(image);
                layer->setBounds({0, 0, R.width(), R.height()});
                layer->setPosition(R.topLeft());
                layer->setOpacity(0);
                layer->setHidden(false);
            }
        }
        QList<LayerValue> transforms;
        for (double s : scales)
            transforms << LayerValue(Transform::translation(-R.width() / 2, -R.height())
                                         .then(Transform::scale(s))
                                         .then(Transform::translation(R.width() / 2, R.height())));
        // Back-dated to the morph's start, so the pictures run in step with it.
        const auto add = [&](const LayerPtr& layer, KeyframeAnimation a, const QString& key) {
            a.beginTime = start ? layer->localTime(*start) : 0;
            layer->addAnimation(a, key);
        };
        add(self->chipFar_, track("transform", transforms, keyTimes, seconds), "fade-transform");
        add(self->chipNear_, track("transform", transforms, keyTimes, seconds), "fade-transform");
        add(self->chipFar_, track("opacity", values(w.far), keyTimes, seconds), "fade-opacity");
        add(self->chipNear_, track("opacity", values(w.near), keyTimes, seconds), "fade-opacity");
        add(self->chip_, track("opacity", values(w.sharp), keyTimes, seconds), "fade-opacity");
    });
}

void IslandFades::end() {
    chipArriving_ = false;
    Transaction::Scope scope;
    for (const LayerPtr& layer : {fadeFar_, fadeNear_, chipFar_, chipNear_}) {
        layer->removeAllAnimations();
        layer->setHidden(true);
        layer->setContents(QImage());
    }
    for (const LayerPtr& layer : {chip_, LayerPtr(content_)}) {
        layer->removeAnimation("fade-opacity");
        layer->removeAnimation("fade-transform");
    }
}

void IslandFades::takePanelShot() {
    MorphFade::setRadii(MotionTuning::blurRadii(blur_()));
    QWidget* panel = content_->widget();
    if (morph_.mode() != IslandMode::expanded || morph_.moving()) return;
    // The offscreen buffers the opening's frames drew their fades in (megabytes for a panel)
    // stay unused while it rests: a resting panel repaints without them, and the next morph's
    // first frame takes them anew.
    ScratchImage::letGoKept();
    const bool shot = panel && !IslandMoves::reduced() && MorphFade::radii();
    const QImage picture = shot ? BlurSnapshots::snapshot(panel) : QImage();
    if (picture.isNull()) {
        GiveBack::heap();
        return;
    }
    panelShots_ = BlurSnapshots::Shots{picture, {}, {}, picture.cacheKey()};
    QPointer<IslandFades> self(this);
    BlurSnapshots::blur(
        picture, 1, false, this,
        [self, key = picture.cacheKey()](QImage near, QImage far) {
            // Only the latest shot gets its blurs.
            if (!self || !self->panelShots_ || self->panelShots_->key != key) return;
            self->panelShots_->near = std::move(near);
            self->panelShots_->far = std::move(far);
            // The closing fades draw only the blurs (the live panel is the sharp share).
            self->panelShots_->sharp = QImage();
            // The blurs' working pictures, several times the panel's size, and what the opening's
            // frames drew with are free now; they would otherwise stay with the process for as
            // long as the panel stays open.
            GiveBack::heap();
        },
        true);
}

} // namespace vetra
