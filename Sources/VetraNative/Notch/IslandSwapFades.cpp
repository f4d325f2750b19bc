#include "VetraNative/Notch/IslandSwapFades.h"

#include "VetraCore/Notch/Goo.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/IslandMoves.h"

#include <cmath>
#include <QPointer>

namespace vetra {

const QString& IslandSwapFades::pictureName() {
    static const QString name = QStringLiteral("swap-picture");
    return name;
}

void IslandSwapFades::shoot(const LayerPtr& layer) {
    const std::optional<BlurRadii> radii = MorphFade::radii();
    if (IslandMoves::reduced() || !radii) return;
    const double pad = std::ceil(radii->far * 1.6);
    const QRectF rect = layer->bounds().adjusted(-pad, -pad, pad, pad);
    const QImage sharp = BlurSnapshots::snapshot(*layer, rect, 2, true, layer->currentTime());
    if (sharp.isNull()) return;
    const Layer* key = layer.get();
    shots_[key] = BlurSnapshots::Shots{sharp, {}, {}};
    QPointer<IslandSwapFades> self(this);
    BlurSnapshots::blur(sharp, 2, true, this, [self, key, sharp](QImage near, QImage far) {
        if (!self) return;
        auto it = self->shots_.find(key);
        // A newer picture of the same layer (a later drag) keeps its own blurs.
        if (it == self->shots_.end() || it->sharp.cacheKey() != sharp.cacheKey()) return;
        it->near = std::move(near);
        it->far = std::move(far);
    });
}

void IslandSwapFades::fade(const LayerPtr& layer, const QList<double>& curve, double duration, const LayerPtr& host) {
    const qsizetype n = curve.size();
    if (n == 0) return;
    QList<double> keyTimes;
    const double divisor = n < 3 ? 1 : double(n - 1);
    for (qsizetype j = 0; j < n; ++j)
        keyTimes << j / divisor;
    const MorphFade::WeightTracks w = MorphFade::weights(curve);
    const auto fadeTrack = [&](const LayerPtr& target, const QList<double>& values) {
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
    fadeTrack(layer, w.sharp);
    const auto shots = shots_.constFind(layer.get());
    if (shots == shots_.constEnd() || shots->near.isNull() || shots->far.isNull() || !layer->superlayer()) return;
    const std::optional<BlurRadii> radii = MorphFade::radii();
    const double pad = std::ceil(1.6 * (radii ? radii->far : 8));
    const QRectF frame = layer->frame().adjusted(-pad, -pad, pad, pad);
    const QRectF inHost = layer->superlayer()->convertRect(frame, host.get());
    Transaction::Scope scope;
    for (const auto& [picture, weights] : {std::pair{shots->far, w.far}, std::pair{shots->near, w.near}}) {
        auto shot = Layer::create();
        shot->setName(pictureName());
        shot->setContents(picture);
        shot->setFrame(inHost);
        shot->setOpacity(0);
        host->addSublayer(shot);
        fadeTrack(shot, weights);
    }
}

void IslandSwapFades::end(const QList<LayerPtr>& hosts, const QList<LayerPtr>& glyphs) {
    Transaction::Scope scope;
    for (const LayerPtr& host : hosts) {
        const std::vector<LayerPtr> inside = host->sublayers();
        for (const LayerPtr& layer : inside)
            if (layer->name() == pictureName()) layer->removeFromSuperlayer();
    }
    for (const LayerPtr& layer : glyphs) {
        layer->removeAnimation("swap-fade");
        layer->removeAnimation("yield");
    }
}

} // namespace vetra
