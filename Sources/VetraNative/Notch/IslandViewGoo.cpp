// The goo between the pill's end and the bubble: a drop squeezed out of the pill, drawn
// back into it, and the neck that follows a dragged bubble. The frames come from the pill
// model, computed once per animation and handed to the layer engine as keyframes. Part of
// IslandView.
#include "VetraNative/Notch/IslandView.h"

#include "VetraNative/Layers/Transaction.h"

#include <cmath>
#include <QPointer>

namespace vetra {

namespace {
constexpr double kappa = 0.5523; // a quarter circle as one cubic
} // namespace

// Four cubic quarters from the rightmost point, counter-clockwise in y-up space: every
// ellipse has the same structure, so keyframes between them blend point by point.
QPainterPath IslandView::ellipse(double x, double y, double a, double b) const {
    const double H = geometry_.height, cy = H - y, ka = kappa * a, kb = kappa * b;
    QPainterPath path;
    path.moveTo(x + a, cy);
    path.cubicTo(x + a, cy + kb, x + ka, cy + b, x, cy + b);
    path.cubicTo(x - ka, cy + b, x - a, cy + kb, x - a, cy);
    path.cubicTo(x - a, cy - kb, x - ka, cy - b, x, cy - b);
    path.cubicTo(x + ka, cy - b, x + a, cy - kb, x + a, cy);
    path.closeSubpath();
    return path;
}

QPainterPath IslandView::neckPath(const Goo::Frame& frame) const {
    const double H = geometry_.height;
    QList<Goo::Point> p = frame.neck.value_or(QList<Goo::Point>(8, frame.ball));
    if (p.size() != 8) p = QList<Goo::Point>(8, frame.ball);
    const auto at = [&](int i) { return QPointF(p[i].x, H - p[i].y); };
    QPainterPath path;
    path.moveTo(at(0));
    path.cubicTo(at(1), at(2), at(3));
    path.lineTo(at(4));
    path.cubicTo(at(5), at(6), at(7));
    path.closeSubpath();
    return path;
}

Goo::Frame IslandView::restFrame(PillPlacement::Side side) const {
    return Goo::rest(edgeOf(side), NotchLayout::pillHeight(), Goo::bubbleGap, dirOf(side));
}

void IslandView::showGoo(const Goo::Frame& frame) {
    Transaction::Scope scope;
    for (const auto& layer : {gooEnd_, gooNeck_, gooBall_}) {
        layer->removeAllAnimations();
        layer->setHidden(false);
    }
    bubbleDisc_->removeAllAnimations();
    gooEnd_->setPath(ellipse(frame.end.x, frame.end.y, frame.endR, frame.endR));
    gooNeck_->setPath(neckPath(frame));
    gooBall_->setPath(ellipse(frame.ball.x, frame.ball.y, frame.rx, frame.ry));
    const double P = NotchLayout::pillHeight();
    bubbleDisc_->setBounds({0, 0, P, P});
    bubbleDisc_->setPosition({frame.ball.x, geometry_.height - frame.ball.y});
    bubbleDisc_->setOpacity(frame.glyph);
    bubbleDisc_->setTransform(Transform::scale(frame.glyphScale, frame.glyphScale));
    bubbleDisc_->setHidden(false);
}

void IslandView::playGoo(const QList<Goo::Frame>& frames, bool glyph, std::function<void()> done) {
    if (frames.size() < 2) {
        // Nothing to play; whoever waits on the end still hears of it.
        if (done) done();
        return;
    }
    showGoo(frames.last());
    if (!glyph) bubbleDisc_->setOpacity(1);
    const double T = frames.last().t;
    QList<double> keyTimes;
    for (const Goo::Frame& f : frames)
        keyTimes << f.t / T;
    const double H = geometry_.height;
    // The window lets everything the goo passes through draw while it plays.
    gooSweep_ = QRegion();
    for (const Goo::Frame& f : frames)
        gooSweep_ |= regionOf(ellipse(f.end.x, f.end.y, f.endR, f.endR)) | regionOf(neckPath(f)) |
                     regionOf(ellipse(f.ball.x, f.ball.y, f.rx, f.ry));
    updateTrackingAreas();
    Transaction::Scope scope;
    QPointer<IslandView> self(this);
    Transaction::setCompletion([self, done = std::move(done)] {
        if (self) self->gooSweep_ = QRegion();
        if (done) done();
        if (self) self->updateTrackingAreas();
    });
    const auto add = [&](const LayerPtr& layer, const QString& keyPath, const QString& key, auto&& value) {
        KeyframeAnimation a(keyPath);
        for (const Goo::Frame& f : frames)
            a.values << value(f);
        a.keyTimes = keyTimes;
        a.duration = T / 1000;
        a.calculationMode = CalculationMode::Linear;
        a.beginTime = layer->currentTime();
        a.fillMode = FillMode::Both;
        layer->addAnimation(a, key);
    };
    add(gooEnd_, "path", "goo-path", [&](const Goo::Frame& f) { return LayerValue(ellipse(f.end.x, f.end.y, f.endR, f.endR)); });
    add(gooNeck_, "path", "goo-path", [&](const Goo::Frame& f) { return LayerValue(neckPath(f)); });
    add(gooBall_, "path", "goo-path", [&](const Goo::Frame& f) { return LayerValue(ellipse(f.ball.x, f.ball.y, f.rx, f.ry)); });
    add(bubbleDisc_, "position", "goo-position", [&](const Goo::Frame& f) { return LayerValue(QPointF(f.ball.x, H - f.ball.y)); });
    if (glyph) add(bubbleDisc_, "opacity", "goo-opacity", [](const Goo::Frame& f) { return LayerValue(f.glyph); });
    add(bubbleDisc_, "transform.scale", "goo-transform.scale", [](const Goo::Frame& f) { return LayerValue(f.glyphScale); });
}

void IslandView::split(PillPlacement::Side side) {
    if (reduceMotion()) {
        showGoo(restFrame(side));
        fadeDisc(0, 1);
        return;
    }
    playGoo(Goo::split(edgeOf(side), NotchLayout::pillHeight(), Goo::bubbleGap, dirOf(side), Goo::frameStepMs), true, nullptr);
}

void IslandView::merge(PillPlacement::Side side) {
    hideLabel();
    if (reduceMotion() || gooBall_->hidden()) {
        hideGoo();
        return;
    }
    const QList<Goo::Frame> frames = Goo::merge(edgeOf(side), NotchLayout::pillHeight(), Goo::bubbleGap, dirOf(side), Goo::frameStepMs);
    QPointer<IslandView> self(this);
    playGoo(frames, true, [self] {
        if (self) self->hideGoo();
    });
    if (frames.isEmpty()) return;
    Transaction::Scope scope;
    const Goo::Frame& last = frames.last();
    gooBall_->setPath(ellipse(last.ball.x, last.ball.y, 0.01, 0.01));
    bubbleDisc_->setOpacity(0);
}

// The goo goes only while no bubble is on: a split begun meanwhile keeps it.
void IslandView::hideGoo() {
    if (bubbleOn_) return;
    {
        Transaction::Scope scope;
        for (const LayerPtr& layer : {LayerPtr(gooEnd_), LayerPtr(gooNeck_), LayerPtr(gooBall_), bubbleDisc_})
            layer->setHidden(true);
    }
    updateTrackingAreas();
}

void IslandView::fadeDisc(double from, double to) {
    for (const LayerPtr& layer : {LayerPtr(gooBall_), bubbleDisc_}) {
        BasicAnimation fade("opacity", from, to, 0.16);
        layer->addAnimation(fade, "fade");
    }
}

void IslandView::showNeck(PillPlacement::Side side, const QPointF& ball) {
    const double r = NotchLayout::pillHeight() / 2, dir = dirOf(side), H = geometry_.height;
    const Goo::Point end{edgeOf(side) - dir * r, r}, centre{ball.x(), H - ball.y()};
    const double d = std::hypot(centre.x - end.x, centre.y - end.y);
    if (d < 2 * r + Goo::bridgeGap) {
        if (const auto neck =
                Goo::metaball(end, r, centre, r, Goo::spread(d, 2 * r, 2 * r + Goo::bridgeGap), Goo::handle)) {
            Goo::Frame frame;
            frame.ball = centre;
            frame.neck = *neck;
            gooNeck_->setPath(neckPath(frame));
            gooNeck_->setHidden(false);
            return;
        }
    }
    gooNeck_->setHidden(true);
}

} // namespace vetra
