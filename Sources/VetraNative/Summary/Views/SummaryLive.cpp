#include "VetraNative/Summary/Views/SummaryLive.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Summary/SummaryPulse.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/StillRuns.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <QPainterPath>

namespace vetra {

namespace summaryLiveDetail {

using Shape = SummaryLive::Kind::Shape;

int partCount(Shape s) {
    switch (s) {
    case Shape::halo:
    case Shape::edge: return 1;
    case Shape::drain:
    case Shape::bar:
    case Shape::dot: return 2;
    case Shape::bars: return SummaryPulse::bars;
    }
    return 1;
}

// A render run's folder is there, even an empty one.
bool renderMode() { return RenderHarness::dir().has_value(); }

QList<LayerValue> keyframes(double period, const std::function<double(double)>& f) {
    QList<LayerValue> out;
    for (double v : SummaryPulse::steps(period, f)) out.append(LayerValue(v));
    return out;
}

// A loop that holds each step until the next: the clock wakes only for the steps, and the
// mark repaints only then. Its passes are counted from time 0, so a mark built again (the
// list is built anew on every change) carries on in the same phase.
KeyframeAnimation stepLoop(const Layer& layer, const QString& key, double period, const std::function<double(double)>& f) {
    KeyframeAnimation a(key);
    a.values = keyframes(period, f);
    a.calculationMode = CalculationMode::Discrete;
    a.duration = period;
    a.repeatCount = Animation::repeatForever;
    a.beginTime = SummaryPulse::passStart(layer.currentTime(), period);
    return a;
}

void loop(ShapeLayer& layer, const QString& key, double period, const std::function<double(double)>& f) {
    if (layer.animation(key)) return; // installed already: the loop runs on undisturbed
    layer.addAnimation(stepLoop(layer, key, period, f), key);
}

// A full circle from twelve o'clock clockwise (y grows upwards here), so a stroke end p
// covers the fraction p of it.
QPainterPath clockwiseCircle(QPointF centre, double r) {
    QPainterPath path;
    constexpr int steps = 96;
    for (int k = 0; k <= steps; ++k) {
        const double a = std::numbers::pi / 2 - 2 * std::numbers::pi * k / steps;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (k == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace summaryLiveDetail

using namespace summaryLiveDetail;

QString SummaryLive::Kind::name() const {
    static constexpr EnumRow<Shape> names[] = {{Shape::halo, "halo"}, {Shape::edge, "edge"}, {Shape::drain, "drain"},
                                               {Shape::bar, "bar"},   {Shape::dot, "dot"},   {Shape::bars, "bars"}};
    return rawText(names, shape);
}

SummaryLive::SummaryLive(const Kind& kind, const QString& token, TileContext& ctx, QWidget* parent)
    : LayerHost(parent), ctx_(ctx), kind_(kind), token_(token) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    root_ = Layer::create();
    setRootLayer(root_);
    setRootFollowsSize(true);
    connect(&ctx_, &TileContext::panelOpenChanged, this, [this] { reconsider(); });
    connect(&ctx_, &TileContext::screenChanged, this, [this] { reconsider(); });
    auto& theme = ThemeController::shared();
    connect(&theme, &ThemeController::currentChanged, this, [this] { paintParts(); });
    connect(&theme, &ThemeController::styleChanged, this, [this] { paintParts(); });
    build();
}

void SummaryLive::set(const Kind& kind, const QString& token) {
    const bool changed = kind != kind_ || token != token_;
    kind_ = kind;
    token_ = token;
    if (!built_ || *built_ != kind_.name()) build();
    if (changed) paintParts();
    const bool was = running_;
    reconsider();
    if (changed && was == running_) {
        if (running_)
            animate();
        else
            rest();
    }
}

bool SummaryLive::allowed() const {
    if (renderMode()) return false;
    const EnergyState& seen = Visibility::shared().state();
    const bool reduced = ThemeController::shared().reduceMotion();
    return ctx_.panelOpen() && seen.screensOn && seen.windowVisible && ctx_.screen().screen == PanelScreen::workspace &&
           spec(Theme::skin()).motion.animatesPanel && !reduced;
}

void SummaryLive::reconsider() {
    const bool should = allowed() && isVisible() && !visibleRegion().isEmpty();
    if (renderMode()) {
        still(0.45);
        return;
    }
    if (should == running_) return;
    running_ = should;
    if (running_)
        animate();
    else
        rest();
}

void SummaryLive::build() {
    for (const auto& p : std::as_const(parts_)) p->removeFromSuperlayer();
    parts_.clear();
    for (int i = 0; i < partCount(kind_.shape); ++i) {
        auto layer = ShapeLayer::create();
        root_->addSublayer(layer);
        parts_.append(layer);
    }
    built_ = kind_.name();
    run_.reset();
    running_ = false;
    place();
    paintParts();
    if (renderMode())
        still(0.45);
    else
        rest();
}

void SummaryLive::paintParts() {
    if (parts_.isEmpty()) return;
    const QColor ink = Theme::ns(token_);
    QColor faint = ink;
    faint.setAlphaF(0.18f);
    const auto stroke = [&](int i, const QColor& c) {
        parts_[i]->setStrokeColor(c);
        parts_[i]->setFillColor(Qt::transparent);
    };
    const auto fill = [&](int i, const QColor& c) {
        parts_[i]->setFillColor(c);
        parts_[i]->setStrokeColor(Qt::transparent);
    };
    switch (kind_.shape) {
    case Shape::halo:
    case Shape::edge: stroke(0, ink); break;
    case Shape::drain:
        stroke(0, faint);
        stroke(1, ink);
        break;
    case Shape::bar:
        fill(0, faint);
        fill(1, ink);
        break;
    case Shape::dot:
        fill(0, ink);
        stroke(1, ink);
        break;
    case Shape::bars:
        for (int i = 0; i < parts_.size(); ++i) fill(i, ink);
        break;
    }
    markDirty();
}

void SummaryLive::place() {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0 || parts_.isEmpty()) return;
    setPaintedArea(QRegion());
    const QRectF bounds(0, 0, w, h);
    const QPointF centre(w / 2, h / 2);
    switch (kind_.shape) {
    case Shape::halo:
    case Shape::edge: {
        auto& o = *parts_[0];
        o.setBounds(bounds);
        o.setPosition(centre);
        o.setLineWidth(1.5);
        o.setPath(rounded(kind_.shape == Shape::edge ? bounds.adjusted(0.75, 0.75, -0.75, -0.75) : bounds, kind_.radius));
        if (kind_.shape == Shape::edge) {
            // The breathing outline round a row: its straight sides a few pixels deep and its
            // rounded corners, not the row inside, which its pulses need not repaint.
            const int corner = int(std::ceil(kind_.radius)) + 2, side = 3;
            const QRect all = rect();
            QRegion ring(all);
            ring -= QRegion(all.adjusted(corner, side, -corner, -side));
            ring -= QRegion(all.adjusted(side, corner, -side, -corner));
            setPaintedArea(ring);
        }
        break;
    }
    case Shape::drain:
        for (const auto& ring : std::as_const(parts_)) {
            ring->setBounds(bounds);
            ring->setPosition(centre);
            ring->setLineWidth(2.5);
            ring->setLineCap(LineCap::Round);
            ring->setPath(clockwiseCircle(centre, std::min(w, h) / 2 - 1.25));
        }
        break;
    case Shape::bar: {
        const double hb = std::min(h, 4.0);
        parts_[0]->setBounds(bounds);
        parts_[0]->setPosition(centre);
        parts_[0]->setPath(rounded(QRectF(0, (h - hb) / 2, w, hb), hb / 2));
        auto& fillLayer = *parts_[1];
        fillLayer.setAnchorPoint(QPointF(0, 0.5));
        fillLayer.setBounds(QRectF(0, 0, w, hb));
        fillLayer.setPosition(QPointF(0, h / 2));
        fillLayer.setPath(rounded(QRectF(0, 0, w, hb), hb / 2));
        break;
    }
    case Shape::bars: {
        const int n = SummaryPulse::bars;
        for (int i = 0; i < n; ++i) {
            auto& b = *parts_[i];
            b.setAnchorPoint(QPointF(0.5, 0));
            b.setBounds(QRectF(0, 0, 3, h));
            b.setPosition(QPointF(centre.x() - (3.0 * n + 2.0 * (n - 1)) / 2 + 1.5 + 5.0 * i, 0));
            b.setPath(rounded(QRectF(0, 0, 3, h), 1.5));
        }
        break;
    }
    case Shape::dot:
        for (const auto& d : std::as_const(parts_)) {
            d->setBounds(QRectF(0, 0, 6, 6));
            d->setPosition(centre);
            d->setLineWidth(1.2);
            QPainterPath circle;
            circle.addEllipse(QRectF(0, 0, 6, 6));
            d->setPath(circle);
        }
        break;
    }
    markDirty();
}

void SummaryLive::animate() {
    if (parts_.isEmpty()) return;
    switch (kind_.shape) {
    case Shape::halo:
    case Shape::dot: {
        const bool halo = kind_.shape == Shape::halo;
        auto& layer = *parts_[halo ? 0 : 1];
        const double period = halo ? SummaryPulse::haloPeriod : SummaryPulse::dotPeriod;
        const double grow = halo ? SummaryPulse::haloGrow : SummaryPulse::dotGrow;
        layer.setOpacity(0);
        loop(layer, QStringLiteral("transform.scale"), period, [=](double t) { return SummaryPulse::halo(t, period, grow).scale; });
        loop(layer, QStringLiteral("opacity"), period, [=](double t) { return SummaryPulse::halo(t, period, grow).opacity; });
        break;
    }
    case Shape::edge:
        loop(*parts_[0], QStringLiteral("opacity"), SummaryPulse::edgePeriod, SummaryPulse::edge);
        break;
    case Shape::bars:
        for (int i = 0; i < parts_.size(); ++i)
            loop(*parts_[i], QStringLiteral("transform.scale.y"), SummaryPulse::barsPeriod,
                 [i](double t) { return SummaryPulse::bar(i, t); });
        break;
    case Shape::drain: {
        auto& ring = *parts_[1];
        const double now = currentMediaTime();
        const double p = kind_.progress, r = kind_.perSecond;
        // The running drain already shows this state when its prediction is this close.
        if (run_ && run_->rate == r && ring.animation(QStringLiteral("run")) &&
            std::abs(std::clamp(run_->from + (now - run_->at) * r, 0.0, 1.0) - p) < 0.004)
            break;
        run_ = Run{now, p, r};
        ring.setStrokeEnd(0.001);
        BasicAnimation a(QStringLiteral("strokeEnd"), std::max(p, 0.001), 0.001, r < 0 ? std::max(p / -r, 0.05) : 0.05);
        a.beginTime = now;
        ring.addAnimation(a, QStringLiteral("run"));
        break;
    }
    case Shape::bar: barFill(true); break;
    }
    markDirty();
}

void SummaryLive::rest() {
    for (const auto& p : std::as_const(parts_)) p->removeAllAnimations();
    run_.reset();
    if (parts_.isEmpty()) return;
    switch (kind_.shape) {
    case Shape::halo: parts_[0]->setOpacity(0); break;
    case Shape::edge: parts_[0]->setOpacity(0.55); break;
    case Shape::drain: parts_[1]->setStrokeEnd(std::max(kind_.progress, 0.001)); break;
    case Shape::bar: barFill(false); break;
    case Shape::bars:
        for (int i = 0; i < parts_.size(); ++i) parts_[i]->setTransform(Transform::scale(1, SummaryPulse::bar(i, 0.3)));
        break;
    case Shape::dot: parts_[1]->setOpacity(0); break;
    }
    markDirty();
}

void SummaryLive::still(double t) {
    for (const auto& p : std::as_const(parts_)) p->removeAllAnimations();
    if (parts_.isEmpty()) return;
    switch (kind_.shape) {
    case Shape::halo: {
        const auto h = SummaryPulse::halo(t, SummaryPulse::haloPeriod, SummaryPulse::haloGrow);
        parts_[0]->setTransform(Transform::scale(h.scale));
        parts_[0]->setOpacity(h.opacity);
        break;
    }
    case Shape::edge: parts_[0]->setOpacity(SummaryPulse::edge(t)); break;
    case Shape::drain:
        parts_[1]->setStrokeEnd(std::max(std::clamp(kind_.progress + kind_.perSecond * t, 0.0, 1.0), 0.001));
        break;
    case Shape::bar: {
        auto& fillLayer = *parts_[1];
        fillLayer.setTransform(Transform::scale(kind_.value ? std::max(*kind_.value, 0.001) : 0.33, 1));
        fillLayer.setPosition(QPointF(kind_.value ? 0 : SummaryPulse::sweep(t) * width() * 0.67, height() / 2));
        break;
    }
    case Shape::dot: {
        const auto h = SummaryPulse::halo(t, SummaryPulse::dotPeriod, SummaryPulse::dotGrow);
        parts_[1]->setTransform(Transform::scale(h.scale));
        parts_[1]->setOpacity(h.opacity);
        break;
    }
    case Shape::bars:
        for (int i = 0; i < parts_.size(); ++i) parts_[i]->setTransform(Transform::scale(1, SummaryPulse::bar(i, t)));
        break;
    }
    markDirty();
}

void SummaryLive::barFill(bool slide) {
    auto& fillLayer = *parts_[1];
    const double w = width();
    if (!kind_.value) {
        fillLayer.setTransform(Transform::scale(0.33, 1));
        fillLayer.setPosition(QPointF(0, height() / 2));
        if (slide)
            fillLayer.addAnimation(stepLoop(fillLayer, QStringLiteral("position.x"), SummaryPulse::sweepPeriod,
                                            [w](double t) { return SummaryPulse::sweep(t) * w * 0.67; }),
                                   QStringLiteral("slide"));
        return;
    }
    fillLayer.removeAnimation(QStringLiteral("slide"));
    const Transform target = Transform::scale(std::max(*kind_.value, 0.04), 1);
    const LayerValue shown = fillLayer.presentationValue(QStringLiteral("transform"));
    const Transform current = std::holds_alternative<Transform>(shown) ? std::get<Transform>(shown) : fillLayer.transform();
    if (slide && current != target) {
        SpringAnimation s(QStringLiteral("transform"), LayerValue(current), LayerValue(target), 1, 100, 18);
        s.duration = s.settlingDuration();
        fillLayer.addAnimation(s, QStringLiteral("fill"));
    }
    fillLayer.setTransform(target);
    fillLayer.setPosition(QPointF(0, height() / 2));
}

void SummaryLive::resizeEvent(QResizeEvent* e) {
    LayerHost::resizeEvent(e);
    place();
    if (renderMode()) {
        still(0.45);
        return;
    }
    running_ = false;
    reconsider();
    if (!running_) rest();
}

void SummaryLive::showEvent(QShowEvent* e) {
    LayerHost::showEvent(e);
    reconsider();
}

void SummaryLive::hideEvent(QHideEvent* e) {
    LayerHost::hideEvent(e);
    reconsider();
}

void SummaryLive::moveEvent(QMoveEvent* e) {
    LayerHost::moveEvent(e);
    reconsider();
}

void SummaryLive::changeEvent(QEvent* e) {
    LayerHost::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) paintParts();
}

} // namespace vetra
