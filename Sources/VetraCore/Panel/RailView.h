#pragma once

#include <optional>
#include <QString>

namespace vetra {

// The pure geometry of the workspace rail and the tab strip: where a horizontal scroller
// must move to bring a tile or a chip into view, which edges fade, and whether a scroll
// right after a press must be undone. Lengths are points in content coordinates (0 at the
// leading edge); times are milliseconds of the monotonic clock, passed in by the caller.
namespace RailView {

struct Box {
    double scrollLeft = 0;
    double width = 0;
    double scrollWidth = 0;
    bool operator==(const Box&) const = default;
};

struct Item {
    double left = 0;
    double width = 0;
    bool operator==(const Item&) const = default;
};

struct Press {
    double at = 0;
    double left = 0;
    bool operator==(const Press&) const = default;
};

// Edges of a vertical scroller that fade; no value means neither.
enum class Fade { top, bottom, both };
// Edges of a horizontal scroller that fade; no value means neither.
enum class SideFade { left, right, both };

QString rawValue(Fade fade);
QString rawValue(SideFade fade);
std::optional<Fade> parseFade(const QString& raw);
std::optional<SideFade> parseSideFade(const QString& raw);

// The least move that brings the item into view with `gutter` points of air.
std::optional<double> revealLeft(const Box& box, const Item& item, double gutter);
// The offset that puts the item's leading edge `gutter` points in from the leading edge.
std::optional<double> revealLead(const Box& box, const Item& item, double gutter);
// The offset that brings a chip fully out from under the strip's side fades.
std::optional<double> chipRevealLeft(const Box& box, const Item& item, double fade);

std::optional<SideFade> sideFade(double scrollLeft, double scrollWidth, double clientWidth);
std::optional<Fade> fadeEdges(double scrollTop, double scrollHeight, double clientHeight);

// The offset to go back to when the scroller moved after a recent press with no input
// noted since; pass +infinity as `lastInput` to forbid reverting.
std::optional<double> pressRevert(const Press& press, double lastInput, double now,
                                  double scrollLeft, double windowMs);

} // namespace RailView

} // namespace vetra
