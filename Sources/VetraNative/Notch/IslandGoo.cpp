#include "VetraNative/Notch/IslandGoo.h"

#include "VetraCore/Notch/NotchLayout.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QPointer>
#include <QTransform>

namespace vetra {

namespace {
constexpr double kappa = 0.5523; // a quarter circle as one cubic
} // namespace

IslandGoo::IslandGoo(const LayerPtr& root, const QRectF& bounds, LayerPtr disc) : disc_(std::move(disc)) {
    auto goo = [&](const QString& name) {
        auto layer = ShapeLayer::create();
        layer->setName(name);
        layer->setFrame(bounds);
        layer->setFillColor(Theme::pillBlack());
        layer->setHidden(true);
        root->addSublayer(layer);
        return layer;
    };
    end_ = goo("gooEnd");
    neck_ = goo("gooNeck");
    ball_ = goo("gooBall");
}

// Four cubic quarters from the rightmost point, counter-clockwise in y-up space: every
// ellipse has the same structure, so keyframes between them blend point by point.
QPainterPath IslandGoo::ellipse(double x, double y, double a, double b, double top) {
    const double cy = top - y, ka = kappa * a, kb = kappa * b;
    QPainterPath path;
    path.moveTo(x + a, cy);
    path.cubicTo(x + a, cy + kb, x + ka, cy + b, x, cy + b);
    path.cubicTo(x - ka, cy + b, x - a, cy + kb, x - a, cy);
    path.cubicTo(x - a, cy - kb, x - ka, cy - b, x, cy - b);
    path.cubicTo(x + ka, cy - b, x + a, cy - kb, x + a, cy);
    path.closeSubpath();
    return path;
}

QPainterPath IslandGoo::neckPath(const Goo::Frame& frame, double top) {
    QList<Goo::Point> p = frame.neck.value_or(QList<Goo::Point>(8, frame.ball));
    if (p.size() != 8) p = QList<Goo::Point>(8, frame.ball);
    const auto at = [&](int i) { return QPointF(p[i].x, top - p[i].y); };
    QPainterPath path;
    path.moveTo(at(0));
    path.cubicTo(at(1), at(2), at(3));
    path.lineTo(at(4));
    path.cubicTo(at(5), at(6), at(7));
    path.closeSubpath();
    return path;
}

QRegion IslandGoo::region(const QPainterPath& path, double top) {
    return QRegion(QTransform(1, 0, 0, -1, 0, top).map(path).toFillPolygon().toPolygon(), Qt::WindingFill);
}

Goo::Frame IslandGoo::rest(double edge, double dir) {
    return Goo::rest(edge, NotchLayout::pillHeight(), Goo::bubbleGap, dir);
}

void IslandGoo::show(const Goo::Frame& frame, double top) {
    Transaction::Scope scope;
    for (const auto& layer : {end_, neck_, ball_}) {
        layer->removeAllAnimations();
        layer->setHidden(false);
    }
    disc_->removeAllAnimations();
    end_->setPath(ellipse(frame.end.x, frame.end.y, frame.endR, frame.endR, top));
    neck_->setPath(neckPath(frame, top));
    ball_->setPath(ellipse(frame.ball.x, frame.ball.y, frame.rx, frame.ry, top));
    const double P = NotchLayout::pillHeight();
    disc_->setBounds({0, 0, P, P});
    disc_->setPosition({frame.ball.x, top - frame.ball.y});
    disc_->setOpacity(frame.glyph);
    disc_->setTransform(Transform::scale(frame.glyphScale, frame.glyphScale));
    disc_->setHidden(false);
}

void IslandGoo::play(const QList<Goo::Frame>& frames, bool glyph, double top, std::function<void()> done) {
    if (frames.size() < 2) {
        // Nothing to play; whoever waits on the end still hears of it.
        if (done) done();
        return;
    }
    show(frames.last(), top);
    if (!glyph) disc_->setOpacity(1);
    const double T = frames.last().t;
    QList<double> keyTimes;
    for (const Goo::Frame& f : frames)
        keyTimes << f.t / T;
    // The window lets everything the goo passes through draw while it plays.
    sweep_ = QRegion();
    for (const Goo::Frame& f : frames)
        sweep_ |= region(ellipse(f.end.x, f.end.y, f.endR, f.endR, top), top) | region(neckPath(f, top), top) |
                  region(ellipse(f.ball.x, f.ball.y, f.rx, f.ry, top), top);
    if (onSweep) onSweep();
    Transaction::Scope scope;
    QPointer<IslandGoo> self(this);
    Transaction::setCompletion([self, done = std::move(done)] {
        if (self) self->sweep_ = QRegion();
        if (done) done();
        if (self && self->onSweep) self->onSweep();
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
    add(end_, "path", "goo-path", [&](const Goo::Frame& f) { return LayerValue(ellipse(f.end.x, f.end.y, f.endR, f.endR, top)); });
    add(neck_, "path", "goo-path", [&](const Goo::Frame& f) { return LayerValue(neckPath(f, top)); });
    add(ball_, "path", "goo-path", [&](const Goo::Frame& f) { return LayerValue(ellipse(f.ball.x, f.ball.y, f.rx, f.ry, top)); });
    add(disc_, "position", "goo-position", [&](const Goo::Frame& f) { return LayerValue(QPointF(f.ball.x, top - f.ball.y)); });
    if (glyph) add(disc_, "opacity", "goo-opacity", [](const Goo::Frame& f) { return LayerValue(f.glyph); });
    add(disc_, "transform.scale", "goo-transform.scale", [](const Goo::Frame& f) { return LayerValue(f.glyphScale); });
}

void IslandGoo::split(double edge, double dir, double top) {
    if (IslandMoves::reduced()) {
        show(rest(edge, dir), top);
        fadeDisc(0, 1);
        return;
    }
    play(Goo::split(edge, NotchLayout::pillHeight(), Goo::bubbleGap, dir, Goo::frameStepMs), true, top, nullptr);
}

void IslandGoo::merge(double edge, double dir, double top, std::function<void()> done) {
    const QList<Goo::Frame> frames = Goo::merge(edge, NotchLayout::pillHeight(), Goo::bubbleGap, dir, Goo::frameStepMs);
    play(frames, true, top, std::move(done));
    if (frames.isEmpty()) return;
    Transaction::Scope scope;
    const Goo::Frame& last = frames.last();
    ball_->setPath(ellipse(last.ball.x, last.ball.y, 0.01, 0.01, top));
    disc_->setOpacity(0);
}

void IslandGoo::hide() {
    Transaction::Scope scope;
    for (const LayerPtr& layer : {LayerPtr(end_), LayerPtr(neck_), LayerPtr(ball_), disc_})
        layer->setHidden(true);
}

void IslandGoo::fadeDisc(double from, double to) {
    for (const LayerPtr& layer : {LayerPtr(ball_), disc_}) {
        BasicAnimation fade("opacity", from, to, 0.16);
        layer->addAnimation(fade, "fade");
    }
}

void IslandGoo::lift() {
    ball_->removeAllAnimations();
    neck_->removeAllAnimations();
    ball_->setHidden(true);
    neck_->setHidden(true);
}

QRegion IslandGoo::neckRegion(double top) const {
    if (neck_->hidden()) return {};
    return region(neck_->path(), top);
}

void IslandGoo::showNeck(double edge, double dir, const QPointF& ball, double top) {
    const double r = NotchLayout::pillHeight() / 2;
    const Goo::Point end{edge - dir * r, r}, centre{ball.x(), top - ball.y()};
    const double d = std::hypot(centre.x - end.x, centre.y - end.y);
    if (d < 2 * r + Goo::bridgeGap) {
        if (const auto neck = Goo::metaball(end, r, centre, r, Goo::spread(d, 2 * r, 2 * r + Goo::bridgeGap), Goo::handle)) {
            Goo::Frame frame;
            frame.ball = centre;
            frame.neck = *neck;
            neck_->setPath(neckPath(frame, top));
            neck_->setHidden(false);
            return;
        }
    }
    neck_->setHidden(true);
}

} // namespace vetra
