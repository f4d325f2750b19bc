#pragma once

#include "VetraNative/Layers/Layer.h"

#include <QPointF>
#include <QString>

namespace vetra {

// The small motions the island's parts share: what a property shows now, a fade to an
// opacity, a springy bump and the press feedback of a clickable layer. The motions are
// skipped while the user asks for reduced motion.
namespace IslandMoves {

// The user asks for reduced motion (the theme's setting).
bool reduced();
// The on-screen value of a number-valued property.
double presented(const LayerPtr& layer, const QString& keyPath);
// Fades the opacity to `to` under `key`, turning back from what shows now; nothing when it
// is there already.
void fadeTo(const LayerPtr& layer, double to, double seconds, const QString& key);
// A scale spring from `from` back to full size.
void bump(const LayerPtr& layer, double from);
// A quick shrink to 97 % about a point of the layer and back.
void pressBounce(const LayerPtr& layer, const QPointF& about);

} // namespace IslandMoves

} // namespace vetra
