// Blurred fades of single glyphs when the bubble swaps items with the pill: the glyph's
// opacity is shared out among itself and its two blurred pictures, so that what leaves
// dissolves into blur and what arrives sharpens. Part of IslandView.
#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Notch/Goo.h"
#include "VetraNative/Layers/Transaction.h"

#include <cmath>
#include <QPointer>

namespace vetra {

namespace {
const QString swapPicture = QStringLiteral("swap-picture");
} // namespace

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
