#pragma once

#include "VetraCore/Notch/Moments.h"
#include "VetraNative/Layers/Layer.h"

#include <QList>

namespace vetra {

// Moment poses as layer animations: one keyframe track per channel that moves, evenly
// spaced over the moment, added under "<tag>-<key path>" so two moments never replace
// each other's tracks.
namespace MomentKeys {

// One track: linear keyframes of `values`, beginning `delay` seconds from now in the
// target's time, holding its first value while it waits (a plain track whose first value is
// the target's own leaves the wait to the layer and to what runs below), removed when done.
// An additive track whose values are all (nearly) zero is not added. Returns whether it was
// added.
bool track(Layer& target, const QString& keyPath, const QList<double>& values, double duration, double delay,
           const QString& tag, bool additive);

// The same channel in held steps: value i holds from `keyTimes[i]` (a fraction of the
// duration, rising from 0) until the next one, and a run of equal values is one step. The
// frame clock sleeps between steps, so a small quick move (a blink) costs one frame a step
// instead of one every display refresh.
bool steps(Layer& target, const QString& keyPath, const QList<double>& values, const QList<double>& keyTimes,
           double duration, double delay, const QString& tag, bool additive);

// The body: translation x and y (× unit) on `move`, rotation z (degrees to radians) on
// `turn`, scale x and y on `squash`; all additive.
void body(const QList<MomentPose>& samples, double duration, double delay, const QString& tag, Layer& move,
          Layer& turn, Layer& squash, double unit);

} // namespace MomentKeys

// The short burst of four stars of a cheer.
namespace MomentArt {

// Adds the stars to `layer` around `centre` (its coordinates), `unit` points per design
// unit, beginning `begin` seconds from now; each star removes itself a while after.
void sparkles(Layer& layer, QPointF centre, double unit, double begin);

} // namespace MomentArt
} // namespace vetra
