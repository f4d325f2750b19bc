// Taking the bubble in hand: a swipe turns its stack, a drag lifts the disc off its goo and
// drops its item into a wing of the pill (the wing's item going into the stack instead) or
// springs it back home.
#include "VetraNative/Notch/IslandBubble.h"

#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QPointer>
#include <QTimer>

namespace vetra {

namespace {
int sideIndex(PillPlacement::Side side) { return side == PillPlacement::Side::left ? 0 : 1; }
} // namespace

// ---------------------------------------------------------------- pointer

bool IslandBubble::press(const QPointF& point) {
    if (!on_ || morph_.mode() == IslandMode::expanded) return false;
    // A fanned item other than the bubble itself is a click on that item.
    if (const auto hit = scatterHit(point); hit && hit->first > 0) {
        if (onItem) onItem(hit->second.kind, agent(hit->second));
        return true;
    }
    if (!square(on_->side).contains(point)) return false;
    press_ = Press{point, false};
    dragGate_.press();
    return true;
}

bool IslandBubble::release() {
    if (!press_) return false;
    const bool dragged = press_->dragged;
    press_.reset();
    if (dragged) {
        endDrag();
    } else {
        settleDrag();
        if (onClick) onClick();
    }
    return true;
}

void IslandBubble::settleDrag() {
    if (!dragSweep_.isEmpty()) {
        dragSweep_ = QRegion();
        if (onReach) onReach();
    }
    dragGate_.settled(pointerOnPill && pointerOnPill());
}

// ---------------------------------------------------------------- drag

void IslandBubble::drag(const QPointF& point) {
    if (!press_ || !on_) return;
    const double dx = point.x() - press_->at.x(), dy = point.y() - press_->at.y();
    if (!press_->dragged) {
        if (std::hypot(dx, dy) <= 3) return;
        if (std::abs(dx) * 1.3 < std::abs(dy) && wing_.fit().stack.size() >= 2) {
            // A swipe turns the stack by one; the rest of this press does nothing.
            press_.reset();
            settleDrag();
            turnStack(dy > 0 ? -1 : 1);
            return;
        }
        press_->dragged = true;
        beginDrag(*on_);
    }
    const IslandGeometry& geometry = wing_.geometry();
    const double P = NotchLayout::pillHeight(), r = P / 2, H = geometry.height;
    const QPointF home = square(on_->side).center();
    const QPointF ball(std::clamp(home.x() + dx, r, geometry.width - r), std::clamp(home.y() + dy, r, H - r));
    {
        Transaction::Scope scope;
        disc_->setPosition(ball);
        goo_->showNeck(edgeOf(on_->side), dirOf(on_->side), ball, H);
    }
    // The window draws and keeps the pointer where the dragged disc and its neck are now.
    QPainterPath disc;
    disc.addEllipse(ball, r + 2, r + 2);
    dragSweep_ = IslandGoo::region(disc, H) | goo_->neckRegion(H);
    if (onReach) onReach();
    const BubbleDrop::Target target = BubbleDrop::target(ball.x(), H - ball.y(), geometry.pill, r);
    if (target == dropTarget_) return;
    yieldGlyphs(false);
    dropTarget_ = target;
    const std::optional<DropPlan> plan = target.wing ? dropPlans_[sideIndex(*target.wing)] : std::nullopt;
    if (plan) {
        displaced_ = plan->ok ? plan->glyphs : QList<LayerPtr>{};
        yieldGlyphs(true);
        glowSlot(plan->ok ? target.wing : std::nullopt);
    } else {
        displaced_.clear();
        glowSlot(std::nullopt);
    }
    if (onAim) onAim(plan && plan->ok ? target.wing : std::nullopt);
}

void IslandBubble::beginDrag(const On& bubble) {
    if (onHideLabel) onHideLabel();
    gather();
    dropTarget_ = {};
    {
        Transaction::Scope scope;
        goo_->lift();
        disc_->removeAllAnimations();
        const double r = NotchLayout::pillHeight() / 2;
        disc_->setTransform(Transform::identity());
        disc_->setOpacity(1);
        disc_->setBackgroundColor(Theme::pillBlack());
        disc_->setCornerRadius(r);
    }
    displaced_.clear();
    dropPlans_[0].reset();
    dropPlans_[1].reset();
    QList<LayerPtr> toShoot = discGlyphs();
    const PillFit fit = wing_.fit();
    for (PillPlacement::Side side : {PillPlacement::Side::left, PillPlacement::Side::right}) {
        DropPlan plan;
        if (const auto trial = BubbleDrop::pins(BubbleDrop::Target{side}, bubble.kind, pins_, fit, trialFit)) {
            plan.ok = true;
            if (const auto displaced = PillPins::displaced(fit, trialFit(*trial)))
                plan.glyphs = wing_.wingGlyphs(*displaced);
        }
        for (const LayerPtr& glyph : std::as_const(plan.glyphs))
            if (!toShoot.contains(glyph)) toShoot << glyph;
        dropPlans_[sideIndex(side)] = plan;
    }
    swaps_.forget();
    // The pictures are drawn on the next turn of the event loop, so the lift shows first.
    QPointer<IslandBubble> self(this);
    QTimer::singleShot(0, this, [self, toShoot] {
        if (!self || !self->press_ || !self->press_->dragged) return;
        for (const LayerPtr& layer : toShoot)
            self->swaps_.shoot(layer);
    });
}

void IslandBubble::endDrag() {
    if (!on_) {
        settleDrag();
        return;
    }
    const On bubble = *on_;
    const QPointF p = disc_->position();
    const BubbleDrop::Target t = dropTarget_;
    dropTarget_ = {};
    glowSlot(std::nullopt);
    const std::optional<DropPlan> plan = t.wing ? dropPlans_[sideIndex(*t.wing)] : std::nullopt;
    if (!(plan && plan->ok)) {
        yieldGlyphs(false);
        springHome(bubble.side, p);
        if (t.wing && !IslandMoves::reduced()) shakeNo();
        return;
    }
    absorbing_ = true;
    const double P = NotchLayout::pillHeight(), H = top();
    // The ball flows back into the end it came out of, whichever wing takes the item.
    const QList<Goo::Frame> frames =
        Goo::absorb(edgeOf(bubble.side), P, dirOf(bubble.side), p.x(), H - p.y(), Goo::frameStepMs);
    {
        Transaction::Scope scope;
        disc_->setBackgroundColor(Qt::transparent);
        goo_->hideNeck();
        slotGlow_->setOpacity(0);
    }
    const PillPlacement::Side slot = *t.wing;
    const QList<LayerPtr> inDisc = discGlyphs(), displaced = displaced_;
    QPointer<IslandBubble> self(this);
    goo_->play(frames, false, H, [self, kind = bubble.kind, slot] {
        if (!self) return;
        self->absorbing_ = false;
        self->swapIn(kind, slot);
        if (self->onDropped) self->onDropped();
        self->settleDrag();
    });
    if (IslandMoves::reduced()) return;
    const double T = frames.isEmpty() ? 300 : frames.last().t;
    QList<double> glyph;
    for (const Goo::Frame& f : frames)
        glyph << f.glyph;
    for (const LayerPtr& layer : inDisc)
        swaps_.fade(layer, glyph, T / 1000, disc_);
    QList<double> out;
    for (int k = 0; k <= 10; ++k)
        out << 0.25 * (1 - k / 10.0);
    for (const LayerPtr& layer : displaced)
        swaps_.fade(layer, out, 0.7 * T / 1000, root_);
}

void IslandBubble::swapIn(PillFit::Bubble kind, PillPlacement::Side slot) {
    if (const auto pins = BubbleDrop::pins(BubbleDrop::Target{slot}, kind, pins_, wing_.fit(), trialFit)) pins_ = *pins;
    on_.reset();
    endSwapFades();
    displaced_.clear();
    goo_->hide();
    if (onRefit) onRefit();
    if (IslandMoves::reduced()) return;
    QList<double> in;
    for (int k = 0; k <= 10; ++k)
        in << std::min(0.3 + 0.07 * k, 1.0);
    for (const LayerPtr& layer : wing_.wingGlyphs(kind))
        swaps_.fade(layer, in, 0.34, root_);
    QPointer<IslandBubble> self(this);
    QTimer::singleShot(400, this, [self] {
        if (self && !self->press_ && !self->absorbing_) self->endSwapFades();
    });
}

void IslandBubble::springHome(PillPlacement::Side side, const QPointF& from) {
    const QPointF c = square(side).center();
    Transaction::Scope scope;
    QPointer<IslandBubble> self(this);
    Transaction::setCompletion([self] {
        if (!self) return;
        self->displaced_.clear();
        self->endSwapFades();
        if (self->press_) return;
        {
            Transaction::Scope inner;
            self->disc_->setBackgroundColor(Qt::transparent);
            self->goo_->hideNeck();
            self->slotGlow_->setOpacity(0);
        }
        if (self->on_) self->goo_->show(self->restFrame(self->on_->side), self->top());
        self->settleDrag();
    });
    goo_->hideNeck();
    if (!IslandMoves::reduced()) {
        SpringAnimation home("position", from, c, 0.7, 320, 19);
        home.duration = home.settlingDuration();
        disc_->addAnimation(home, "home");
    }
    disc_->setPosition(c);
}

void IslandBubble::shakeNo() {
    KeyframeAnimation no("transform.translation.x");
    no.additive = true;
    no.values = {0.0, -5.0, 4.0, -2.5, 1.0, 0.0};
    no.keyTimes = {0, 0.2, 0.42, 0.62, 0.82, 1};
    no.duration = 0.38;
    disc_->addAnimation(no, "no");
}

void IslandBubble::yieldGlyphs(bool on) {
    for (const LayerPtr& layer : std::as_const(displaced_)) {
        const double from = IslandMoves::presented(layer, "opacity");
        BasicAnimation dim("opacity", from, on ? 0.25 : 1.0, 0.16);
        dim.fillMode = FillMode::Forwards;
        dim.removedOnCompletion = false;
        layer->addAnimation(dim, "yield");
    }
}

void IslandBubble::glowSlot(std::optional<PillPlacement::Side> side) {
    if (slotGlow_->superlayer() != root_.get()) root_->insertSublayer(slotGlow_, 0);
    double target = 0;
    if (side) {
        const double P = NotchLayout::pillHeight(), H = top(), wingW = wing_.wingWidth();
        const Shape& pill = wing_.geometry().pill;
        const double start = *side == PillPlacement::Side::left ? pill.left : pill.right - wingW;
        Transaction::Scope scope;
        slotGlow_->setFrame({start + 4, H - 4 - (P - 8), wingW - 8, P - 8});
        slotGlow_->setCornerRadius((P - 8) / 2);
        QColor blue = Theme::ns("blue", ThemeName::dark);
        blue.setAlphaF(0.2f);
        slotGlow_->setBackgroundColor(blue);
        target = 1;
    }
    if (target == slotGlow_->opacity()) return;
    const double from = slotGlow_->animation("glow") ? IslandMoves::presented(slotGlow_, "opacity") : slotGlow_->opacity();
    BasicAnimation fade("opacity", from, target, 0.16);
    slotGlow_->addAnimation(fade, "glow");
    slotGlow_->setOpacity(target);
}

QList<LayerPtr> IslandBubble::discGlyphs() const {
    QList<LayerPtr> glyphs;
    for (const LayerPtr& layer : disc_->sublayers())
        if (!layer->hidden() && layer->name() != IslandSwapFades::pictureName()) glyphs << layer;
    return glyphs;
}

void IslandBubble::endSwapFades() {
    QList<LayerPtr> glyphs = wing_.swapGlyphs();
    glyphs << dot_;
    swaps_.end({root_, disc_}, glyphs);
}

} // namespace vetra
