#include "VetraNative/Notch/IslandGel.h"

#include "VetraNative/Layers/Animation.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace IslandGel {

namespace {

LayerPtr pulseOf(const LayerPtr& layer) {
    for (const LayerPtr& sub : layer->sublayers())
        if (sub->name() == pulseName) return sub;
    return nullptr;
}

// The capsule's two caps keep their shape; only the 4-point strip between them stretches.
void wear(const LayerPtr& layer, Gel gel, double h) {
    const double r = h / 2, w = std::max(h, 2 * r + 4);
    layer->setContents(GelArt::image(gel, w, h, r, false, 2));
    layer->setContentsScale(2);
    layer->setContentsCenter({r / w, 0, std::max((w - 2 * r) / w, 0.001), 1});
}

} // namespace

void dress(const LayerPtr& layer, std::optional<Gel> gel, bool pulse, QSizeF size) {
    LayerPtr glow = pulseOf(layer);
    if (!gel || size.width() <= 0 || size.height() <= 0) {
        layer->setContents(QImage());
        if (glow) glow->removeFromSuperlayer();
        return;
    }
    layer->setBackgroundColor(QColor());
    const double h = std::round(size.height());
    wear(layer, *gel, h);
    if (!pulse) {
        if (glow) glow->removeFromSuperlayer();
        return;
    }
    if (!glow) {
        glow = Layer::create();
        glow->setName(pulseName);
    }
    glow->setFrame({0, 0, size.width(), size.height()});
    wear(glow, Gel::blueBright, h);
    if (!glow->superlayer()) layer->insertSublayer(glow, 0);
    if (!glow->animation("pulse")) {
        BasicAnimation beat("opacity", 0.0, 0.9, 0.7);
        beat.autoreverses = true;
        beat.repeatCount = Animation::repeatForever;
        beat.timingFunction = MediaTimingFunction::easeInEaseOut();
        glow->addAnimation(beat, "pulse");
        glow->setOpacity(0);
    }
}

void stop(const LayerPtr& layer) {
    if (LayerPtr glow = pulseOf(layer)) glow->removeFromSuperlayer();
}

} // namespace IslandGel

} // namespace vetra
