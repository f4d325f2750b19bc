// Blurred fades of single glyphs when the bubble swaps items with the pill: the glyph's
// opacity is shared out among itself and its two blurred pictures, so that what leaves
// dissolves into blur and what arrives sharpens. Part of IslandView.
#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Notch/Goo.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QPointer>

namespace vetra {

namespace {
const QString swapPicture = QStringLiteral("swap-picture");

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
} // namespace

void IslandView::buildFades() {
    // Over the panel and the chip, under the same mask; the clock's traveller crosses above them.
    for (LayerPtr* layer : {&fadeFar_, &fadeNear_, &chipFar_, &chipNear_}) {
        *layer = Layer::create();
        (*layer)->setAnchorPoint({0, 0});
        (*layer)->setHidden(true);
        if (travelRoot_) {
            clip_->insertSublayerBelow(*layer, travelRoot_.get());
        } else {
            clip_->addSublayer(*layer);
        }
    }
    panelShotTimer_.setSingleShot(true);
    panelShotTimer_.setInterval(600);
    connect(&panelShotTimer_, &QTimer::timeout, this, &IslandView::takePanelShot);
}

// A change of mode fades the panel and the chip; a chip that grows while it is still arriving
// keeps sharpening from where it is.
void IslandView::fadeMorph(const MorphPlan& plan, IslandMode from, IslandMode to) {
    if (from != to) {
        fadeBetween(plan, from, to);
        return;
    }
    if (to != IslandMode::peek || !chipArriving_ || reduceMotion() || plan.times.size() < 3) return;
    QList<double> keyTimes;
    for (double t : plan.times)
        keyTimes << (plan.duration > 0 ? t / plan.duration : 1);
    fadeChip(plan, true, keyTimes, presented(chipLayer_, "opacity"));
}

void IslandView::fadeBetween(const MorphPlan& plan, IslandMode from, IslandMode to) {
    MorphFade::setRadii(MotionTuning::blurRadii(blurSetting ? blurSetting() : MotionSettings::Blur::standard,
                                                spec(Theme::skin()).motion));
    if (reduceMotion() || plan.times.size() < 3 || !MorphFade::radii()) return;
    QList<double> keyTimes;
    for (double t : plan.times)
        keyTimes << (plan.duration > 0 ? t / plan.duration : 1);
    const double seconds = plan.duration / 1000;
    const bool panel = from == IslandMode::expanded || to == IslandMode::expanded;
    if (panel && panelShots_ && !panelShots_->near.isNull() && !panelShots_->far.isNull() && contentLayer_->widget()) {
        const Shape& p = geometry_.panel;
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
                layer->setPosition({p.left, geometry_.height - h});
                layer->setOpacity(0);
                layer->setHidden(false);
            }
        }
        fadeFar_->addAnimation(track("opacity", values(far), keyTimes, seconds), "fade-opacity");
        fadeNear_->addAnimation(track("opacity", values(near), keyTimes, seconds), "fade-opacity");
        fadeFar_->addAnimation(track("transform", transforms, keyTimes, seconds), "fade-transform");
        fadeNear_->addAnimation(track("transform", transforms, keyTimes, seconds), "fade-transform");
        contentLayer_->addAnimation(track("opacity", values(sharp), keyTimes, seconds), "fade-opacity");
    }
    if (from == IslandMode::peek) {
        fadeChip(plan, false, keyTimes, 0);
    } else if (to == IslandMode::peek) {
        fadeChip(plan, true, keyTimes, 0);
    }
}

void IslandView::fadeChip(const MorphPlan& plan, bool arriving, const QList<double>& keyTimes, double from) {
    chipArriving_ = arriving;
    const Shape& peek = geometry_.peek;
    const double H = geometry_.height;
    const QRectF R(peek.left, H - peek.height, peek.right - peek.left, peek.height);
    const MorphFade::ChipTrack chip = MorphFade::chip(plan, peek, arriving);
    QList<double> shown;
    for (double s : chip.shown)
        shown << (1 - from) * s + from;
    // The chip scales about the top centre of the peek, taken into its own coordinates.
    const QRectF frame = chipLayer_->frame();
    const QPointF anchor = chipLayer_->anchorPoint();
    const QPointF pivot(R.center().x() - frame.x() - anchor.x() * chipLayer_->bounds().width(),
                        R.bottom() - frame.y() - anchor.y() * chipLayer_->bounds().height());
    QList<LayerValue> transforms;
    for (double s : chip.scale)
        transforms << LayerValue(Transform::translation(-pivot.x(), -pivot.y())
                                     .then(Transform::scale(s))
                                     .then(Transform::translation(pivot.x(), pivot.y())));
    const double seconds = plan.duration / 1000;
    chipLayer_->addAnimation(track("transform", transforms, keyTimes, seconds), "fade-transform");
    chipLayer_->addAnimation(track("opacity", values(shown), keyTimes, seconds), "fade-opacity");
    const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 2;
    const QImage picture = BlurSnapshots::snapshot(*chipLayer_, R, scale, false, chipLayer_->currentTime());
    if (picture.isNull()) return;
    QPointer<IslandView> self(this);
    const int token = planToken_;
    BlurSnapshots::blur(picture, scale, true, this,
                        [self, token, R, shown, keyTimes, seconds, scales = chip.scale](QImage near, QImage far) {
        // A newer plan, or a morph that already landed, has no use for late pictures.
        if (!self || self->planToken_ != token || !self->moving_ || near.isNull() || far.isNull()) return;
        QList<double> farW, nearW, sharpW;
        for (double o : shown) {
            const MorphFade::Weights w = MorphFade::weights(o);
            farW << w.far;
            nearW << w.near;
            sharpW << w.sharp;
        }
        const std::optional<double> start = self->morphTime(0);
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
        add(self->chipFar_, track("opacity", values(farW), keyTimes, seconds), "fade-opacity");
        add(self->chipNear_, track("opacity", values(nearW), keyTimes, seconds), "fade-opacity");
        add(self->chipLayer_, track("opacity", values(sharpW), keyTimes, seconds), "fade-opacity");
    });
}

void IslandView::endFades() {
    chipArriving_ = false;
    Transaction::Scope scope;
    for (const LayerPtr& layer : {fadeFar_, fadeNear_, chipFar_, chipNear_}) {
        layer->removeAllAnimations();
        layer->setHidden(true);
        layer->setContents(QImage());
    }
    for (const LayerPtr& layer : {chipLayer_, LayerPtr(contentLayer_)}) {
        layer->removeAnimation("fade-opacity");
        layer->removeAnimation("fade-transform");
    }
}

void IslandView::schedulePanelShot() { panelShotTimer_.start(); }

void IslandView::takePanelShot() {
    MorphFade::setRadii(MotionTuning::blurRadii(blurSetting ? blurSetting() : MotionSettings::Blur::standard));
    QWidget* panel = contentLayer_->widget();
    if (mode_ != IslandMode::expanded || moving_ || !panel || reduceMotion() || !MorphFade::radii()) return;
    const QImage picture = BlurSnapshots::snapshot(panel);
    if (picture.isNull()) return;
    panelShots_ = BlurSnapshots::Shots{picture, {}, {}};
    QPointer<IslandView> self(this);
    BlurSnapshots::blur(picture, 1, false, this, [self, key = picture.cacheKey()](QImage near, QImage far) {
        // Only the latest shot gets its blurs.
        if (!self || !self->panelShots_ || self->panelShots_->sharp.cacheKey() != key) return;
        self->panelShots_->near = std::move(near);
        self->panelShots_->far = std::move(far);
    });
}

void IslandView::shoot(const LayerPtr& layer) {
    const std::optional<BlurRadii> radii = MorphFade::radii();
    if (reduceMotion() || !radii) return;
    const double pad = std::ceil(radii->far * 1.6);
    const QRectF rect = layer->bounds().adjusted(-pad, -pad, pad, pad);
    const QImage sharp = BlurSnapshots::snapshot(*layer, rect, 2, true, layer->currentTime());
    if (sharp.isNull()) return;
    const Layer* key = layer.get();
    glyphShots_[key] = BlurSnapshots::Shots{sharp, {}, {}};
    QPointer<IslandView> self(this);
    BlurSnapshots::blur(sharp, 2, true, this, [self, key, sharp](QImage near, QImage far) {
        if (!self) return;
        auto it = self->glyphShots_.find(key);
        // A newer picture of the same layer (a later drag) keeps its own blurs.
        if (it == self->glyphShots_.end() || it->sharp.cacheKey() != sharp.cacheKey()) return;
        it->near = std::move(near);
        it->far = std::move(far);
    });
}

void IslandView::blurFade(const LayerPtr& layer, const QList<double>& curve, double duration, const LayerPtr& host) {
    const qsizetype n = curve.size();
    if (n == 0) return;
    QList<double> keyTimes;
    const double divisor = n < 3 ? 1 : double(n - 1);
    for (qsizetype j = 0; j < n; ++j)
        keyTimes << j / divisor;
    QList<double> far, near, sharp;
    for (double c : curve) {
        const MorphFade::Weights w = MorphFade::weights(c);
        far << w.far;
        near << w.near;
        sharp << w.sharp;
    }
    const auto fade = [&](const LayerPtr& target, const QList<double>& values) {
        KeyframeAnimation a("opacity");
        for (double v : values)
            a.values << v;
        a.keyTimes = keyTimes;
        a.duration = duration;
        a.calculationMode = CalculationMode::Linear;
        a.fillMode = FillMode::Both;
        a.removedOnCompletion = false;
        target->addAnimation(a, "swap-fade");
    };
    layer->removeAnimation("yield");
    fade(layer, sharp);
    const auto shots = glyphShots_.constFind(layer.get());
    if (shots == glyphShots_.constEnd() || shots->near.isNull() || shots->far.isNull() || !layer->superlayer()) return;
    const std::optional<BlurRadii> radii = MorphFade::radii();
    const double pad = std::ceil(1.6 * (radii ? radii->far : 8));
    const QRectF frame = layer->frame().adjusted(-pad, -pad, pad, pad);
    const QRectF inHost = layer->superlayer()->convertRect(frame, host.get());
    Transaction::Scope scope;
    for (const auto& [picture, weights] : {std::pair{shots->far, far}, std::pair{shots->near, near}}) {
        auto shot = Layer::create();
        shot->setName(swapPicture);
        shot->setContents(picture);
        shot->setFrame(inHost);
        shot->setOpacity(0);
        host->addSublayer(shot);
        fade(shot, weights);
    }
}

void IslandView::endSwapFades() {
    Transaction::Scope scope;
    for (const LayerPtr& host : {bubbleRoot_, bubbleDisc_}) {
        const std::vector<LayerPtr> inside = host->sublayers();
        for (const LayerPtr& layer : inside)
            if (layer->name() == swapPicture) layer->removeFromSuperlayer();
    }
    QList<LayerPtr> glyphs{liveRingBox_, liveText_, moreLabel_, bubbleDot_};
    if (bars_) glyphs << bars_->layer();
    for (const LayerPtr& face : std::as_const(pets_))
        glyphs << face;
    for (const LayerPtr& layer : std::as_const(glyphs)) {
        layer->removeAnimation("swap-fade");
        layer->removeAnimation("yield");
    }
}

} // namespace vetra
