#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// The pure rules of wheel routing over any tree of nodes: which nested scroller takes a
// delta. The tree is described by closures so the rules know nothing of widgets.
namespace ScrollRoute {

enum class Axis { x, y };

inline QString rawValue(Axis axis) {
    return axis == Axis::x ? QStringLiteral("x") : QStringLiteral("y");
}

// Offset, content length and visible length of a scroller along one axis, in points.
struct Metrics {
    double pos = 0;
    double size = 0;
    double client = 0;
    bool operator==(const Metrics&) const = default;
};

template <typename Node>
struct View {
    std::function<std::optional<Node>(const Node&)> parent;
    std::function<bool(const Node&, Axis)> scrolls;
    std::function<Metrics(const Node&, Axis)> metrics;
    // The node and everything inside it must never take a delta.
    std::function<bool(const Node&)> isOff;
    std::function<bool(const Node&, const Node&)> same;
};

// The scrollers of the screen that shows: its main row, and strips that take sideways
// deltas before the row while the pointer is inside them, in priority order.
template <typename Node>
struct Route {
    std::optional<Node> row;
    QList<Node> strips;
};

template <typename Node>
struct Pick {
    Node node;
    // May differ from the wheel step's axis: a vertical step nobody wants goes sideways.
    Axis axis;
    bool operator==(const Pick&) const = default;
};

// More than one point of overflow counts as scrollable.
template <typename Node>
bool canScroll(const View<Node>& view, const Node& node, Axis axis) {
    if (!view.scrolls(node, axis))
        return false;
    const Metrics m = view.metrics(node, axis);
    return m.size - m.client > 1;
}

// Half a point of slack at each end counts as no room.
template <typename Node>
bool hasRoom(const View<Node>& view, const Node& node, Axis axis, double delta) {
    if (!canScroll(view, node, axis))
        return false;
    const Metrics m = view.metrics(node, axis);
    if (delta > 0)
        return m.pos < m.size - m.client - 0.5;
    if (delta < 0)
        return m.pos > 0.5;
    return false;
}

// The start node and its ancestors, innermost first.
template <typename Node>
QList<Node> ancestors(const View<Node>& view, const std::optional<Node>& start) {
    QList<Node> chain;
    std::optional<Node> at = start;
    while (at) {
        chain.append(*at);
        at = view.parent(*at);
    }
    return chain;
}

template <typename Node>
bool inOffSubtree(const View<Node>& view, const std::optional<Node>& node) {
    const QList<Node> chain = ancestors(view, node);
    return std::any_of(chain.begin(), chain.end(), [&](const Node& n) { return view.isOff(n); });
}

template <typename Node>
std::optional<Pick<Node>> pick(const View<Node>& view, const std::optional<Node>& start, Axis axis,
                               double delta, const Route<Node>& route) {
    if (delta == 0)
        return std::nullopt;
    const QList<Node> chain = ancestors(view, start);
    for (const Node& n : chain)
        if (view.isOff(n))
            return std::nullopt;
    std::optional<Node> rowTarget;
    if (route.row && !inOffSubtree(view, route.row))
        rowTarget = route.row;

    const auto sideways = [&]() -> std::optional<Pick<Node>> {
        for (const Node& strip : route.strips) {
            const bool under = std::any_of(chain.begin(), chain.end(),
                                           [&](const Node& n) { return view.same(n, strip); });
            // A strip under the pointer takes the delta even when it stands at its end.
            if (under && !inOffSubtree(view, std::optional<Node>(strip))
                && canScroll(view, strip, Axis::x))
                return Pick<Node>{strip, Axis::x};
        }
        if (rowTarget)
            return Pick<Node>{*rowTarget, Axis::x};
        return std::nullopt;
    };

    if (axis == Axis::y) {
        bool sawVertical = false;
        for (const Node& n : chain) {
            if (!canScroll(view, n, Axis::y))
                continue;
            sawVertical = true;
            if (hasRoom(view, n, Axis::y, delta))
                return Pick<Node>{n, Axis::y};
        }
        // A vertical delta at the end of a vertical list is not turned sideways.
        if (sawVertical)
            return std::nullopt;
    }
    return sideways();
}

inline double clamp(const Metrics& m, double delta) {
    return std::max(0.0, std::min(m.pos + delta, m.size - m.client));
}

} // namespace ScrollRoute

// Turns raw wheel deltas into axis-locked steps. A gesture begins after more than gapMs of
// silence; a latch lasts while the step's axis and sign stay the same.
struct WheelGesture {
    struct Latch {
        ScrollRoute::Axis axis;
        double sign;
        bool operator==(const Latch&) const = default;
    };

    struct Step {
        ScrollRoute::Axis axis;
        double raw;
        // The latch changed with this step: the caller must pick the scroller again.
        bool repick;
        bool operator==(const Step&) const = default;
    };

    static constexpr double gapMs = 140;
    static constexpr double lockAt = 6;
    static constexpr double gain = 1.6;

    std::optional<ScrollRoute::Axis> axis_;
    double travelX_ = 0;
    double travelY_ = 0;
    double lastAt_;
    std::optional<Latch> latchedFor_;

    WheelGesture();

    // Deltas in points; `at` in milliseconds of the monotonic clock.
    std::optional<Step> feed(double dx, double dy, double at);
};

} // namespace vetra
