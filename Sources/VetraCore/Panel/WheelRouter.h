#pragma once

#include "VetraCore/Panel/ScrollRoute.h"

#include <functional>
#include <limits>
#include <optional>
#include <QPointF>
#include <QString>

namespace vetra {

// What one wheel event carries, as Qt reports it.
struct WheelInput {
    // Touchpads and high-resolution wheels: points. Zero when the device gives none.
    QPointF pixelDelta;
    // Classic wheels: eighths of a degree, 120 per notch.
    QPointF angleDelta;
};

// The deltas a wheel event feeds the gesture, and how many points one unit of them is.
// Both are negated from the platform's, so a positive delta moves the offset forward.
struct WheelDelta {
    double dx = 0;
    double dy = 0;
    double unit = 1;
    bool operator==(const WheelDelta&) const = default;
};

namespace WheelDeltas {

// Points per line of a classic wheel: one notch is one line.
inline constexpr double lineUnit = 16;

// pixelDelta when present (unit 1), else angleDelta in notches (unit lineUnit).
WheelDelta of(const WheelInput& input);
// A double with its fraction always shown ("3.0").
QString rawText(double raw);

} // namespace WheelDeltas

// The panel as one wheel event finds it, described by its owner (the native router).
template <typename Node>
struct WheelPanel {
    bool open = false;
    QString screen; // the showing screen's name ("workspace", "agents", "bots")
    ScrollRoute::View<Node> view;
    // The showing screen's row and strips; asked after `repicking`.
    std::function<ScrollRoute::Route<Node>()> route;
    // The window has a root to hit-test, and the node under the pointer in it. Asked
    // only at the first step of a latch.
    bool hasRoot = true;
    std::function<std::optional<Node>()> hit;
    // The node can be moved by this window's events (a live scroller of this window).
    std::function<bool(const Node&)> movable;
    // Runs at the first step of each latch, before the pick: settles a pending layer
    // scroll and rebuilds a missing row registration.
    std::function<void()> repicking;
    // For the miss text: a node's type name, and the chain under the pointer.
    std::function<QString(const Node&)> name;
    std::function<QString()> hitChain;
};

// Routes wheel events of the open panel among its nested scrollers: each event becomes a
// gesture step; the first step of a latch picks the scroller, which every step of the
// latch then moves. The caller applies the move and writes the miss to the trace.
template <typename Node>
class WheelRouter {
public:
    struct Move {
        Node node;
        ScrollRoute::Axis axis;
        double target;
        bool operator==(const Move&) const = default;
    };

    struct Outcome {
        // False only while the panel is closed: the event goes its normal way.
        bool consumed = true;
        std::optional<Move> move;
        std::optional<QString> miss;
    };

    // Asked when a latch starts backward along x; true when it took the panel back.
    std::function<bool()> onSwipeBack_;

    // `now` in milliseconds of the monotonic clock.
    Outcome handle(const WheelInput& input, double now, const WheelPanel<Node>& panel) {
        if (!panel.open)
            return {false, std::nullopt, QStringLiteral("panel not open")};
        if (!inReveal_)
            lastInputAt_ = now;
        const WheelDelta delta = WheelDeltas::of(input);
        const auto step = gesture_.feed(delta.dx, delta.dy, now);
        if (!step)
            return {};

        if (step->repick) {
            swallowing_ = false;
            if (step->axis == ScrollRoute::Axis::x && step->raw < 0 && onSwipeBack_) {
                swallowing_ = onSwipeBack_();
                if (swallowing_)
                    return {};
            }
        } else if (swallowing_) {
            return {};
        }

        if (step->repick) {
            if (panel.repicking)
                panel.repicking();
            latched_.reset();
            if (panel.hasRoot) {
                const std::optional<Node> start = panel.hit ? panel.hit() : std::nullopt;
                latched_ = ScrollRoute::pick(panel.view, start, step->axis, step->raw,
                                             panel.route ? panel.route()
                                                         : ScrollRoute::Route<Node>{});
            }
        }

        if (latched_ && (!panel.movable || panel.movable(latched_->node))
            && !ScrollRoute::inOffSubtree(panel.view, std::optional<Node>(latched_->node))) {
            const ScrollRoute::Metrics m = panel.view.metrics(latched_->node, latched_->axis);
            // The raw delta goes along the pick's axis even when the two differ: a
            // vertical wheel over a row moves it sideways.
            const double target =
                ScrollRoute::clamp(m, step->raw * delta.unit * WheelGesture::gain);
            return {true, Move{latched_->node, latched_->axis, target}, std::nullopt};
        }
        if (step->repick)
            return {true, std::nullopt, missText(*step, panel)};
        return {};
    }

    double lastInputAt() const { return lastInputAt_; }
    bool inReveal() const { return inReveal_; }
    void setInReveal(bool on) { inReveal_ = on; }

private:
    QString missText(const WheelGesture::Step& step, const WheelPanel<Node>& panel) const {
        const bool rowLive = panel.route && panel.route().row.has_value();
        QString latched = QStringLiteral("nil");
        if (latched_ && panel.name)
            latched = panel.name(latched_->node);
        QString hit = QStringLiteral("no root");
        if (panel.hasRoot)
            hit = panel.hitChain ? panel.hitChain() : QString();
        return QStringLiteral("no pick: axis ") + ScrollRoute::rawValue(step.axis)
               + QStringLiteral(" raw ") + WheelDeltas::rawText(step.raw) + QStringLiteral(" screen ")
               + panel.screen + QStringLiteral(" row ")
               + (rowLive ? QStringLiteral("true") : QStringLiteral("false"))
               + QStringLiteral(" latched ") + latched + QStringLiteral(" hit ") + hit;
    }

    WheelGesture gesture_;
    std::optional<ScrollRoute::Pick<Node>> latched_;
    bool swallowing_ = false;
    double lastInputAt_ = -std::numeric_limits<double>::infinity();
    bool inReveal_ = false;
};

} // namespace vetra
