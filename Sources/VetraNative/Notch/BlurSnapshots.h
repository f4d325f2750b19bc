#pragma once

#include "VetraNative/Layers/Layer.h"

#include <functional>
#include <QImage>
#include <QRectF>

class QObject;
class QWidget;

namespace vetra {

// Pictures of what the island fades, and their two blurred versions (near: light, far:
// strong) for the blurred cross-fades. Pictures are drawn on the main thread; the blurs run
// on one serial queue ("pindle.blur") and come back on the main thread.
namespace BlurSnapshots {

struct Shots {
    QImage sharp; // let go once its blurs are in, where its keeper says
    QImage near;  // null until the blur came back
    QImage far;
    qint64 key = 0; // the sharp picture's cacheKey(), which its blurs are of
};

// The part `rect` (layer coordinates, y up) of a layer at `scale` pixels per point: its
// whole tree, or (`whole` false) only its shown sublayers that meet `rect`, so that a layer
// that is transparent right now still gives its contents. Null for a rect under a pixel.
QImage snapshot(const Layer& layer, const QRectF& rect, double scale, bool whole, double mediaTime);
// A widget drawn at one pixel per point; null for a widget one point wide or less.
QImage snapshot(QWidget* widget);

// The near and far versions of a picture drawn at `scale` pixels per point, blurred with
// the radii of the current morph setting (3 and 8 without one) at one pixel per point, and,
// when `brighten`, with colour and alpha multiplied by radius / 3 + 1 and clamped. `done`
// runs on the main thread while `receiver` exists. With `small`, each version is blurred and
// kept at the smallest halving of the picture that still spans its radius in one and a half
// pixels (`smallScale`): a blur holds no detail finer than its radius, so a layer that
// stretches it, smoothed, over the picture's place shows it as before, at a quarter of the
// memory for the near one and a sixteenth for the far one.
void blur(const QImage& image, double scale, bool brighten, QObject* receiver,
          std::function<void(QImage near, QImage far)> done, bool small = false);
// The blur of one version, as the queue runs it (for tests).
QImage blurred(const QImage& image, double scale, double radius, bool brighten);
// The pixels per point a `small` blur of `radius` points is worked and kept at, for a
// picture drawn at `scale`: 1, 1/2, 1/4, ... of it, the radius at least 1.5 of its pixels.
double smallScale(double scale, double radius);
// The small blur of one version, as the queue runs it (for tests).
QImage blurredSmall(const QImage& image, double scale, double radius, bool brighten);

} // namespace BlurSnapshots

} // namespace vetra
