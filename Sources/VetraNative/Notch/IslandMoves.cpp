#include "VetraNative/Notch/IslandMoves.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Theme/ThemeController.h"

namespace vetra::IslandMoves {

bool reduced() { return ThemeController::shared().reduceMotion(); }

double presented(const LayerPtr& layer, const QString& keyPath) {
    return layervalue::toDouble(layer->presentationValue(keyPath));
}

void fadeTo(const LayerPtr& layer, double to, double seconds, const QString& key) {
    if (layer->opacity() == to) return;
    // A fade under way turns back from where it shows now, not from where it was headed.
    const double shown = layer->animation(key) ? presented(layer, QStringLiteral("opacity")) : layer->opacity();
    layer->addAnimation(BasicAnimation("opacity", shown, to, seconds), key);
    layer->setOpacity(to);
}

void bump(const LayerPtr& layer, double from) {
    if (reduced()) return;
    SpringAnimation bump("transform.scale", from, 1.0, 0.6, 300, 12);
    bump.duration = bump.settlingDuration();
    layer->addAnimation(bump, "bump");
}

void pressBounce(const LayerPtr& layer, const QPointF& about) {
    if (reduced()) return;
    const QRectF b = layer->bounds();
    const QPointF anchor = layer->anchorPoint();
    const double a = about.x() - anchor.x() * b.width(), c = about.y() - anchor.y() * b.height();
    const Transform press = Transform::translation(-a, -c).then(Transform::scale(0.97)).then(Transform::translation(a, c));
    KeyframeAnimation bounce("transform");
    bounce.values = {Transform::identity(), press, Transform::identity()};
    bounce.keyTimes = {0, 0.35, 1};
    bounce.duration = 0.22;
    bounce.timingFunctions = {MediaTimingFunction(0, 0, 0.58, 1), MediaTimingFunction(0.3, 1.4, 0.6, 1)};
    layer->addAnimation(bounce, "press");
}

} // namespace vetra::IslandMoves
