#pragma once

#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Panel/Kit/AquaGel.h"

#include <optional>
#include <QSizeF>

namespace vetra {

// Glossy gel capsules on the pill's button layers (the aqua skin's ask card): the gel as
// the layer's stretched contents and, on request, a brighter gel pulsing over it. Main
// thread only.
namespace IslandGel {

// The name of the pulsing sublayer; a dressed layer has at most one.
inline const QString pulseName = QStringLiteral("gel-pulse");

// Dresses a button layer of `size` in `gel` (only the capsule's middle stretches), with a
// pulse when asked; without a gel or with an empty size the layer is stripped. Dressing
// again keeps a running pulse.
void dress(const LayerPtr& layer, std::optional<Gel> gel, bool pulse, QSizeF size);
// Takes the pulse off, leaving the gel.
void stop(const LayerPtr& layer);

} // namespace IslandGel

} // namespace vetra
