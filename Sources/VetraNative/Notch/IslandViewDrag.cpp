// Taking the bubble in hand: a swipe turns its stack, a drag lifts the disc off its goo and
// drops its item into a wing of the pill (the wing's item going into the stack instead) or
// springs it back home. Part of IslandView.
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Mascot/VetraMoments.h"

#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QPointer>
#include <QTimer>

namespace vetra {

namespace {
int sideIndex(PillPlacement::Side side) { return side == PillPlacement::Side::left ? 0 : 1; }
} // namespace

// ---------------------------------------------------------------- pointer

bool IslandView::pressBubble(const QPointF& point) {
    if (!bubbleOn_ || mode_ == IslandMode::expanded) return false;
    // A fanned item other than the bubble itself is a click on that item.
    if (const auto hit = scatterHit(point); hit && hit->first > 0) {
        if (onBubbleItem) onBubbleItem(hit->second.kind, agent(hit->second));
        return true;
    }
    if (!bubbleSquare(bubbleOn_->side).contains(point)) return false;
    bubblePress_ = BubblePress{point, false};
    dragGate_.press();
    return true;
}

bool IslandView::releaseBubble(const QPointF&) {
    if (!bubblePress_) return false;
    const bool dragged = bubblePress_->dragged;
    bubblePress_.reset();
    if (dragged) {
        endBubbleDrag();
    } else {
        settleDrag();
        if (onBubble) onBubble();
    }
    return true;
}

void IslandView::settleDrag() {
    if (!dragSweep_.isEmpty()) {
        dragSweep_ = QRegion();
        updateTrackingAreas();
    }
    bool onPill = false;
    if (window() && pointerPos && !(offscreen && offscreen())) {
        const QPointF p = toLayerSpace(mapFromGlobal(pointerPos()));
        const Shape& pill = geometry_.pill;
        onPill = p.x() >= pill.left && p.x() <= pill.right && p.y() >= geometry_.height - pill.height &&
                 p.y() <= geometry_.height;
    }
    dragGate_.settled(onPill);
}

// ---------------------------------------------------------------- drag

void IslandView::dragBubble(const QPointF& point) {
    if (!bubblePress_ || !bubbleOn_) return;
    const double dx = point.x() - bubblePress_->at.x(), dy = point.y() - bubblePress_->at.y();
    if (!bubblePress_->dragged) {
        if (std::hypot(dx, dy) <= 3) return;
        if (std::abs(dx) * 1.3 < std::abs(dy) && fit_.stack.size() >= 2) {
            // A swipe turns the stack by one; the rest of this press does nothing.
            bubblePress_.reset();
            settleDrag();
            turnStack(dy > 0 ? -1 : 1);
            return;
        }
        bubblePress_->dragged = true;
        beginDrag(*bubbleOn_);
    }
    const double P = NotchLayout::pillHeight(), r = P / 2, H = geometry_.height;
    const QPointF home = bubbleSquare(bubbleOn_->side).center();
    const QPointF ball(std::clamp(home.x() + dx, r, double(width()) - r), std::clamp(home.y() + dy, r, H - r));
    {
        Transaction::Scope scope;
        bubbleDisc_->setPosition(ball);
        showNeck(bubbleOn_->side, ball);
    }
    // The window draws and keeps the pointer where the dragged disc and its neck are now.
    QPainterPath disc;
    disc.addEllipse(ball, r + 2, r + 2);
    dragSweep_ = regionOf(disc);
    if (!gooNeck_->hidden()) dragSweep_ |= regionOf(gooNeck_->path());
    updateTrackingAreas();
    const BubbleDrop::Target target = BubbleDrop::target(ball.x(), H - ball.y(), geometry_.pill, r);
    if (target == dropTarget_) return;
    yieldGlyphs(false);
    dropTarget_ = target;
    const std::optional<DropPlan> plan = target.wing ? dropPlans_[sideIndex(*target.wing)] : std::nullopt;
    if (plan) {
        displacedGlyphs_ = plan->ok ? plan->glyphs : QList<LayerPtr>{};
        yieldGlyphs(true);
        glowSlot(plan->ok ? target.wing : std::nullopt);
    } else {
        displacedGlyphs_.clear();
        glowSlot(std::nullopt);
    }
    // The mascot makes room for an item dropped on its wing.
    const PillPlacement::Side vetraSide =
        placement_.faces == PillPlacement::Side::right ? PillPlacement::Side::left : PillPlacement::Side::right;
    showVetra(vetraWanted() && !(plan && plan->ok && target.wing == vetraSide));
}

std::function<PillFit(const PillPins&)> IslandView::trialFit() {
    return [this](const PillPins& trial) { return makeFit(trial).value_or(fit_); };
}

void IslandView::beginDrag(const BubbleOn& bubble) {
    hideLabel();
    gather();
    dropTarget_ = {};
    {
        Transaction::Scope scope;
        gooBall_->removeAllAnimations();
        gooNeck_->removeAllAnimations();
        bubbleDisc_->removeAllAnimations();
        const double r = NotchLayout::pillHeight() / 2;
        bubbleDisc_->setTransform(Transform::identity());
        bubbleDisc_->setOpacity(1);
        bubbleDisc_->setBackgroundColor(Theme::pillBlack());
        bubbleDisc_->setCornerRadius(r);
        gooBall_->setHidden(true);
        gooNeck_->setHidden(true);
    }
    displacedGlyphs_.clear();
    dropPlans_[0].reset();
    dropPlans_[1].reset();
    QList<LayerPtr> toShoot = discGlyphs();
    for (PillPlacement::Side side : {PillPlacement::Side::left, PillPlacement::Side::right}) {
        DropPlan plan;
        if (const auto trial = BubbleDrop::pins(BubbleDrop::Target{side}, bubble.kind, pins_, fit_, trialFit())) {
            plan.ok = true;
            if (const auto fresh = makeFit(*trial))
                if (const auto displaced = PillPins::displaced(fit_, *fresh)) plan.glyphs = wingGlyphs(*displaced);
        }
        for (const LayerPtr& glyph : std::as_const(plan.glyphs))
            if (!toShoot.contains(glyph)) toShoot << glyph;
        dropPlans_[sideIndex(side)] = plan;
    }
    glyphShots_.clear();
    // The pictures are drawn on the next turn of the event loop, so the lift shows first.
    QPointer<IslandView> self(this);
    QTimer::singleShot(0, this, [self, toShoot] {
        if (!self || !self->bubblePress_ || !self->bubblePress_->dragged) return;
        for (const LayerPtr& layer : toShoot)
            self->shoot(layer);
    });
}

void IslandView::endBubbleDrag() {
    if (!bubbleOn_) {
        settleDrag();
        return;
    }
    const BubbleOn bubble = *bubbleOn_;
    const QPointF p = bubbleDisc_->position();
    const BubbleDrop::Target t = dropTarget_;
    dropTarget_ = {};
    glowSlot(std::nullopt);
    const std::optional<DropPlan> plan = t.wing ? dropPlans_[sideIndex(*t.wing)] : std::nullopt;
    if (!(plan && plan->ok)) {
        yieldGlyphs(false);
        springHome(bubble.side, p);
        if (t.wing && !reduceMotion()) shakeNo();
        return;
    }
    absorbing_ = true;
    const double P = NotchLayout::pillHeight(), H = geometry_.height;
    // The ball flows back into the end it came out of, whichever wing takes the item.
    const QList<Goo::Frame> frames = Goo::absorb(edgeOf(bubble.side), P, dirOf(bubble.side), p.x(), H - p.y(), Goo::frameStepMs);
    {
        Transaction::Scope scope;
        bubbleDisc_->setBackgroundColor(Qt::transparent);
        gooNeck_->setHidden(true);
        slotGlow_->setOpacity(0);
    }
    const PillPlacement::Side slot = *t.wing;
    const QList<LayerPtr> inDisc = discGlyphs(), displaced = displacedGlyphs_;
    QPointer<IslandView> self(this);
    playGoo(frames, false, [self, kind = bubble.kind, slot] {
        if (!self) return;
        self->absorbing_ = false;
        self->swapIn(kind, slot);
        if (self->moments_) self->moments_->event(MomentEvent::dropped);
        if (self->onDropped) self->onDropped();
        self->settleDrag();
    });
    if (reduceMotion()) return;
    const double T = frames.isEmpty() ? 300 : frames.last().t;
    QList<double> glyph;
    for (const Goo::Frame& f : frames)
        glyph << f.glyph;
    for (const LayerPtr& layer : inDisc)
        blurFade(layer, glyph, T / 1000, bubbleDisc_);
    QList<double> out;
    for (int k = 0; k <= 10; ++k)
        out << 0.25 * (1 - k / 10.0);
    for (const LayerPtr& layer : displaced)
        blurFade(layer, out, 0.7 * T / 1000, bubbleRoot_);
}

void IslandView::swapIn(PillFit::Bubble kind, PillPlacement::Side slot) {
    if (const auto pins = BubbleDrop::pins(BubbleDrop::Target{slot}, kind, pins_, fit_, trialFit())) pins_ = *pins;
    bubbleOn_.reset();
    endSwapFades();
    displacedGlyphs_.clear();
    {
        Transaction::Scope scope;
        for (const LayerPtr& layer : {LayerPtr(gooEnd_), LayerPtr(gooNeck_), LayerPtr(gooBall_), bubbleDisc_})
            layer->setHidden(true);
    }
    refit();
    if (reduceMotion()) return;
    QList<double> in;
    for (int k = 0; k <= 10; ++k)
        in << std::min(0.3 + 0.07 * k, 1.0);
    for (const LayerPtr& layer : wingGlyphs(kind))
        blurFade(layer, in, 0.34, bubbleRoot_);
    QPointer<IslandView> self(this);
    QTimer::singleShot(400, this, [self] {
        if (self && !self->bubblePress_ && !self->absorbing_) self->endSwapFades();
    });
}

void IslandView::springHome(PillPlacement::Side side, const QPointF& from) {
    const QPointF c = bubbleSquare(side).center();
    Transaction::Scope scope;
    QPointer<IslandView> self(this);
    Transaction::setCompletion([self] {
        if (!self) return;
        self->displacedGlyphs_.clear();
        self->endSwapFades();
        if (self->bubblePress_) return;
        {
            Transaction::Scope inner;
            self->bubbleDisc_->setBackgroundColor(Qt::transparent);
            self->gooNeck_->setHidden(true);
            self->slotGlow_->setOpacity(0);
        }
        if (self->bubbleOn_) self->showGoo(self->restFrame(self->bubbleOn_->side));
        self->settleDrag();
    });
    gooNeck_->setHidden(true);
    if (!reduceMotion()) {
        SpringAnimation home("position", from, c, 0.7, 320, 19);
        home.duration = home.settlingDuration();
        bubbleDisc_->addAnimation(home, "home");
    }
    bubbleDisc_->setPosition(c);
}

void IslandView::shakeNo() {
    KeyframeAnimation no("transform.translation.x");
    no.additive = true;
    no.values = {0.0, -5.0, 4.0, -2.5, 1.0, 0.0};
    no.keyTimes = {0, 0.2, 0.42, 0.62, 0.82, 1};
    no.duration = 0.38;
    bubbleDisc_->addAnimation(no, "no");
}

void IslandView::yieldGlyphs(bool on) {
    for (const LayerPtr& layer : std::as_const(displacedGlyphs_)) {
        const double from = presented(layer, "opacity");
        BasicAnimation dim("opacity", from, on ? 0.25 : 1.0, 0.16);
        dim.fillMode = FillMode::Forwards;
        dim.removedOnCompletion = false;
        layer->addAnimation(dim, "yield");
    }
}

void IslandView::glowSlot(std::optional<PillPlacement::Side> side) {
    if (slotGlow_->superlayer() != bubbleRoot_.get()) bubbleRoot_->insertSublayer(slotGlow_, 0);
    double target = 0;
    if (side) {
        const double P = NotchLayout::pillHeight(), H = geometry_.height;
        const Shape& pill = geometry_.pill;
        const double start = *side == PillPlacement::Side::left ? pill.left : pill.right - wingW_;
        Transaction::Scope scope;
        slotGlow_->setFrame({start + 4, H - 4 - (P - 8), wingW_ - 8, P - 8});
        slotGlow_->setCornerRadius((P - 8) / 2);
        QColor blue = Theme::ns("blue", ThemeName::dark);
        blue.setAlphaF(0.2f);
        slotGlow_->setBackgroundColor(blue);
        target = 1;
    }
    if (target == slotGlow_->opacity()) return;
    const double from = slotGlow_->animation("glow") ? presented(slotGlow_, "opacity") : slotGlow_->opacity();
    BasicAnimation fade("opacity", from, target, 0.16);
    slotGlow_->addAnimation(fade, "glow");
    slotGlow_->setOpacity(target);
}

QList<LayerPtr> IslandView::wingGlyphs(PillFit::Bubble kind) const {
    QList<LayerPtr> glyphs;
    switch (kind) {
    case PillFit::Bubble::music:
        if (bars_ && bars_->layer()->superlayer() == faceLayer_.get()) glyphs << bars_->layer();
        break;
    case PillFit::Bubble::timer:
        for (const LayerPtr& layer : {liveRingBox_, liveText_})
            if (layer->superlayer() == liveLayer_.get() && !layer->hidden()) glyphs << layer;
        break;
    case PillFit::Bubble::agents:
        for (const QString& id : petOrder_)
            if (const LayerPtr face = pets_.value(id); face && face->superlayer() == petsLayer_.get() && !face->hidden())
                glyphs << face;
        if (moreLabel_->opacity() > 0) glyphs << moreLabel_;
        break;
    }
    return glyphs;
}

QList<LayerPtr> IslandView::discGlyphs() const {
    QList<LayerPtr> glyphs;
    for (const LayerPtr& layer : bubbleDisc_->sublayers())
        if (!layer->hidden() && layer->name() != QStringLiteral("swap-picture")) glyphs << layer;
    return glyphs;
}

void IslandView::pressBounce(const LayerPtr& layer, const QPointF& about) {
    if (reduceMotion()) return;
    const QRectF b = layer->bounds();
    const QPointF anchor = layer->anchorPoint();
    const double a = about.x() - anchor.x() * b.width(), c = about.y() - anchor.y() * b.height();
    const Transform press = Transform::translation(-a, -c).then(Transform::scale(0.97)).then(Transform::translation(a, c));
    KeyframeAnimation bounce("transform");
    bounce.values = {Transform::identity(), press, Transform::identity()};
    bounce.keyTimes = {0, 0.35, 1};
    bounce.duration = 0.22;
    bounce.timingFunctions = {MediaTimingFunction(0, 0, 0.58, 1), MediaTimingFunction(0.3, 1.4, 0.6, 1)};
    layer->addAnimation(bounce, "press");
}

} // namespace vetra
