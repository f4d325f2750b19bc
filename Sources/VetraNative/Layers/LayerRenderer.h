#pragma once

#include "VetraNative/Layers/Layer.h"

#include <optional>
#include <QImage>
#include <QPainterPath>

class QPainter;

namespace vetra {

// Paints layer trees with QPainter: antialiased, at the paint device's pixel ratio, over
// whatever is already there (a transparent host stays transparent where nothing is drawn).
//
// Per layer, back to front: shadow, background, image contents, the layer kind's own
// drawing, sublayers (clipped when masksToBounds), border. A layer with a mask, or one
// that clips its sublayers to rounded corners, is drawn into a picture of its own first
// and masked there (its opacity then applies to it as a whole); other layers pass their
// opacity down to their sublayers.
class LayerRenderer {
public:
    // Paints `layer` (with its position and transform) into the painter's current
    // coordinates, which are taken as its superlayer's. `area` is the painter's visible
    // rectangle in device-independent pixels (what offscreen pictures need to cover).
    static void paint(QPainter& painter, const Layer& layer, const RenderContext& context,
                      const QRectF& area);

    // `layer`'s tree drawn in its own coordinates (its position and transform ignored):
    // the part `rect` of its coordinate space, `scale` pixels per point, with presentation
    // values at `context.mediaTime`. The picture's device pixel ratio is `scale`.
    static QImage renderImage(const Layer& layer, const QRectF& rect, double scale,
                              const RenderContext& context);

    // A picture of `layer`'s whole tree in its own coordinates (its position, transform and
    // opacity ignored), covering everything it draws: `rect` in layer coordinates, the
    // image's first row at the least y, `scale` pixels per point.
    struct TreePicture {
        QImage image;
        QRectF rect;
    };
    static TreePicture pictureOfTree(const Layer& layer, double scale, const RenderContext& context);

    // Where `layer`'s tree draws at `mediaTime`, in the space its root is placed in (the host's
    // layer space): its own drawing and sublayers, its shadow and the shadows layers above it
    // cast of their drawing, cut by the clipping bounds above it. Empty when nothing of it
    // shows then; none when that costs more than looking at `budget` layers (the host then
    // repaints whole).
    static std::optional<QRectF> drawnRect(const Layer& layer, double mediaTime, int budget = 64);

    // The outline of a rectangle with the given corners rounded (radius limited to half the
    // shorter side), circular or continuous (curvature rising smoothly from the edges).
    static QPainterPath roundedRect(const QRectF& rect, double radius, Corners corners = allCorners(),
                                    bool continuous = false);
};

} // namespace vetra
