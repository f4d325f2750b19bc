#pragma once

#include "VetraCore/Notch/PillFit.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Notch/IslandGoo.h"
#include "VetraNative/Notch/IslandPlace.h"
#include "VetraNative/Notch/IslandSwapFades.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QRegion>
#include <vector>

namespace vetra {

// The pill's wings as the bubble sees them: the fit and geometry now, the agents the pill
// ranks, and the wing items' own layers, which the bubble borrows (each layer has one
// parent, so an item out in the bubble is not in its wing) and gives back. The island view
// implements it over its parts.
class IslandWing {
public:
    virtual ~IslandWing() = default;
    virtual const IslandGeometry& geometry() const = 0;
    virtual const PillFit& fit() const = 0;
    // The width of a wing of the capped pill.
    virtual double wingWidth() const = 0;
    // The shown agents' session ids, waiting ones first; whether one waits.
    virtual const QStringList& agents() const = 0;
    virtual bool waits(const QString& agent) const = 0;
    // The faces are drawn as mascots (the agents' disc then carries a status dot).
    virtual bool mascots() const = 0;
    // An item's layer: the music bars, the timer ring, or an agent's face; null without one.
    virtual LayerPtr glyph(PillFit::Bubble kind, const std::optional<QString>& agent) const = 0;
    // Every agent's face.
    virtual QList<LayerPtr> agentFaces() const = 0;
    // Takes a layer the bubble carried back into its wing.
    virtual void home(const LayerPtr& glyph) = 0;
    // The glyphs of a kind showing in the wing now; every glyph a swap may fade.
    virtual QList<LayerPtr> wingGlyphs(PillFit::Bubble kind) const = 0;
    virtual QList<LayerPtr> swapGlyphs() const = 0;
};

// The bubble beside a compact or standard pill: a black disc past the pill's end carrying the
// stack's front item (its own wing layer), stack rims and a "+N" count behind it, the fan of
// stacked items the hover opens, the goo that joins it to the pill, and taking it in hand: a
// swipe turns the stack, a drag lifts the disc off its goo and drops its item into a wing of
// the pill (the wing's item going into the stack instead) or springs it back home.
//
// Its layers are the goo's root under the clip and its own root above it; the island view
// tells it what it wants shown (`update`) and hears back through the hooks.
class IslandBubble : public QObject {
public:
    IslandBubble(const LayerPtr& root, const LayerPtr& clip, const QRectF& bounds, const IslandMorphState& morph,
                 IslandWing& wing);

    struct On {
        PillFit::Bubble kind = PillFit::Bubble::agents;
        PillPlacement::Side side = PillPlacement::Side::right;
        bool operator==(const On&) const = default;
    };

    // ---- hooks
    // The pins changed (a turn, a raise, a drop): the pill fits again.
    std::function<void()> onRefit;
    // Items came home from the fan: the wings lay out again.
    std::function<void()> onHome;
    // What the bubble covers beside the pill changed.
    std::function<void()> onReach;
    // The label below the bubble goes (a merge, a drag).
    std::function<void()> onHideLabel;
    // A drag aims its item at a wing that would take it (none: nowhere, or a wing that
    // would not).
    std::function<void(std::optional<PillPlacement::Side> wing)> onAim;
    // An item was dropped into a wing.
    std::function<void()> onDropped;
    // A click on the bubble that did not become a drag, and on a fanned item.
    std::function<void()> onClick;
    std::function<void(PillFit::Bubble, std::optional<QString>)> onItem;
    // The fit the pill would take with other pins.
    std::function<PillFit(const PillPins&)> trialFit;
    // Whether the pointer is over the pill now (when a drag settles).
    std::function<bool()> pointerOnPill;

    // ---- the bubble pass
    // Shows the bubble the island wants beside its rest (none: it merges back).
    void update(const std::optional<On>& wanted);
    // Fills the disc again with the front item (its glyph may have moved).
    void refill();
    // Brings the stack's front to `kind` with a flip.
    void raise(PillFit::Bubble kind);
    // Turns the stack's front item by `step`.
    void turnStack(int step);
    // A scroll over the bubble (view space) gathers its vertical distance and turns the
    // stack by one each 14 points: up turns back, down turns on. A wheel line counts 12, so
    // one notch of a wheel alone does not turn it. False when the scroll is not the bubble's.
    bool scroll(const QPointF& point, double delta, bool precise, Qt::ScrollPhase phase);
    const std::optional<On>& on() const { return on_; }
    bool absorbing() const { return absorbing_; }
    // The session of the first agent in the bubble, and the session of an agents coin.
    std::optional<QString> session() const;
    std::optional<QString> agent(const PillFit::Coin& coin) const;
    // The pins: the user's choices for the stack (the island's fit keeps only live kinds).
    const PillPins& pins() const { return pins_; }
    void setPins(const PillPins& pins) { pins_ = pins; }

    // ---- the fan
    void scatter();
    void gather();
    bool scattered() const { return scattered_; }
    // The pointer over the bubble or not (view space): the fan opens or folds. Tells the
    // item under the pointer, for its label; `off` when the label has no place.
    struct Hover {
        bool off = true;
        std::optional<std::pair<QRectF, PillFit::Coin>> item;
    };
    Hover hover(bool over, const QPointF& point);

    // ---- places (view space)
    // The square of side pill height beside an end of the pill where the bubble rests, the
    // fanned squares (index 0 is the bubble's own) and the fanned coin under a point.
    QRectF square(PillPlacement::Side side) const;
    QList<QRectF> scatterRects() const;
    std::optional<std::pair<int, PillFit::Coin>> scatterHit(const QPointF& point) const;
    // The bubble's hover area, with the label hanging below an item (`label`), while it
    // shows and the panel is shut.
    std::optional<QRectF> hoverRect(const std::optional<QRectF>& label) const;
    // What the bubble draws beside the shape: disc, rims, count, goo at rest and every frame
    // of a goo it plays, the fan, the label, and a dragged disc with its neck (widget pixels).
    QRegion reach(const std::optional<QRectF>& label) const;

    // ---- in hand
    // No peek is raised while the gate holds (a press on the bubble is in progress).
    const BubbleDragGate& dragGate() const { return dragGate_; }
    // Whether a hover report may reach the island now; a hover over the bubble or over
    // nothing reopens a gate that waits for the pointer to leave.
    bool allows(const std::optional<IslandHover>& hover) { return dragGate_.allows(hover); }
    bool pressed() const { return press_.has_value(); }
    bool press(const QPointF& point);
    bool release();
    void drag(const QPointF& point);
    // The glyphs a dropped item displaces, dimmed while the drag hovers their wing.
    const QList<LayerPtr>& displacedGlyphs() const { return displaced_; }

    // ---- layers
    const LayerPtr& root() const { return root_; }
    const LayerPtr& disc() const { return disc_; }
    const LayerPtr& dot() const { return dot_; }
    const LayerPtr& slotGlow() const { return slotGlow_; }
    const std::array<std::shared_ptr<ShapeLayer>, 2>& stackRims() const { return rims_; }
    const std::shared_ptr<TextLayer>& stackCount() const { return count_; }
    const std::vector<LayerPtr>& scatterDiscs() const { return scatterDiscs_; }
    const IslandGoo& goo() const { return *goo_; }
    const IslandSwapFades& swaps() const { return swaps_; }

private:
    struct DropPlan {
        QList<LayerPtr> glyphs;
        bool ok = false;
    };
    struct Press {
        QPointF at;
        bool dragged = false;
    };

    double top() const { return wing_.geometry().height; }
    double edgeOf(PillPlacement::Side side) const;
    static double dirOf(PillPlacement::Side side) { return side == PillPlacement::Side::right ? 1 : -1; }
    Goo::Frame restFrame(PillPlacement::Side side) const;
    void fill(PillFit::Bubble kind);
    // Every wing item the disc carries goes back to its wing.
    void giveBack();
    void carry(const PillFit::Coin& coin, const LayerPtr& disc);
    void layoutRims(int count, bool fadeIn);
    void homeScattered();
    void flip(int step);
    void merge(PillPlacement::Side side);
    void hideGoo();
    void beginDrag(const On& bubble);
    void endDrag();
    void settleDrag();
    void swapIn(PillFit::Bubble kind, PillPlacement::Side slot);
    void springHome(PillPlacement::Side side, const QPointF& from);
    void shakeNo();
    void yieldGlyphs(bool on);
    void glowSlot(std::optional<PillPlacement::Side> side);
    QList<LayerPtr> discGlyphs() const;
    void endSwapFades();

    const IslandMorphState& morph_;
    IslandWing& wing_;
    LayerPtr gooRoot_, root_, disc_, dot_, slotGlow_;
    std::array<std::shared_ptr<ShapeLayer>, 2> rims_;
    std::shared_ptr<TextLayer> count_;
    std::vector<LayerPtr> scatterDiscs_;
    std::unique_ptr<IslandGoo> goo_;
    IslandSwapFades swaps_;

    std::optional<On> on_;
    PillPins pins_;
    bool scattered_ = false, absorbing_ = false;
    int flipStep_ = 0;
    BubbleDragGate dragGate_;
    std::optional<Press> press_;
    double scrolled_ = 0;
    BubbleDrop::Target dropTarget_;
    QList<LayerPtr> displaced_;
    std::optional<DropPlan> dropPlans_[2];
    QRegion dragSweep_;
};

} // namespace vetra
