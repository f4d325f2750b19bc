#pragma once

#include "VetraCore/Notch/Goo.h"
#include "VetraNative/Layers/ShapeLayer.h"

#include <functional>
#include <QList>
#include <QObject>
#include <QRegion>

namespace vetra {

// The goo between the pill's end and the bubble: a drop squeezed out of the pill, drawn back
// into it, and the neck that follows a dragged bubble. Three shape layers under the pill (end
// circle, neck, ball) play `Goo` frames as keyframes, computed once per animation, and carry
// the bubble's disc along. While it plays, everything the goo passes through is its `sweep`
// (a region of widget pixels), so the window lets it draw there.
//
// The pill's end is given as its edge's x and the direction away from the pill (+1 right,
// -1 left), in the view's y-up space of height `top`.
class IslandGoo : public QObject {
public:
    IslandGoo(const LayerPtr& root, const QRectF& bounds, LayerPtr disc);

    // What the goo covers changed (a play began or ended).
    std::function<void()> onSweep;
    const QRegion& sweep() const { return sweep_; }

    // The goo at rest with the bubble beside the end.
    static Goo::Frame rest(double edge, double dir);
    // One frame, at once.
    void show(const Goo::Frame& frame, double top);
    // The frames as one animation; `glyph` lets the disc's contents fade with them. `done`
    // runs once they have played (at once for fewer than two frames).
    void play(const QList<Goo::Frame>& frames, bool glyph, double top, std::function<void()> done);
    // The bubble comes out of the end, or goes back in (`done` once it is in).
    void split(double edge, double dir, double top);
    void merge(double edge, double dir, double top, std::function<void()> done);
    void hide();
    // The neck between the end and a dragged ball (view space), torn beyond reach.
    void showNeck(double edge, double dir, const QPointF& ball, double top);
    void hideNeck() { neck_->setHidden(true); }
    // Fades the ball and the disc (the split under reduced motion).
    void fadeDisc(double from, double to);
    // A drag takes the disc in hand: the ball and the neck stop and hide.
    void lift();
    // The neck's outline as widget pixels while it shows; empty otherwise.
    QRegion neckRegion(double top) const;

    // Shapes for the bubble's outline in the window: the ellipse through four cubic quarters
    // (so frames blend point by point), the neck of a frame, and a path as widget pixels.
    static QPainterPath ellipse(double x, double y, double a, double b, double top);
    static QPainterPath neckPath(const Goo::Frame& frame, double top);
    static QRegion region(const QPainterPath& path, double top);

    const std::shared_ptr<ShapeLayer>& end() const { return end_; }
    const std::shared_ptr<ShapeLayer>& neck() const { return neck_; }
    const std::shared_ptr<ShapeLayer>& ball() const { return ball_; }

private:
    LayerPtr disc_;
    std::shared_ptr<ShapeLayer> end_, neck_, ball_;
    QRegion sweep_;
};

} // namespace vetra
