#pragma once

#include "VetraCore/Notch/IslandLive.h"

#include <QImage>

namespace vetra {

// The round badge that leads a ring peek (a focus period, a break or a timer ended, an
// alarm rings): a tinted disc with a ring and a bell or a checkmark in the kind's clock
// colour. The same in colour and in the mono style. Main thread only.
namespace RingPeekArt {

// The badge in a square of `box` points at 2 pixels per point; null when it cannot be made.
QImage image(IslandLive::Kind kind, double box);

} // namespace RingPeekArt

} // namespace vetra
