#include "VetraCore/Panel/RailView.h"

#include "VetraCore/Support/EnumQText.h"

#include <algorithm>
#include <cmath>

namespace vetra::RailView {

namespace {

// Clamps into the content, rounds half up, and skips moves of a point or less: they are
// not worth a glide.
std::optional<double> settle(const Box& box, double target) {
    const double most = std::max(0.0, box.scrollWidth - box.width);
    double t = std::max(std::min(target, most), 0.0);
    t = std::floor(t + 0.5);
    if (std::abs(t - box.scrollLeft) <= 1)
        return std::nullopt;
    return t;
}

constexpr EnumRow<Fade> kFades[] = {{Fade::top, "top"}, {Fade::bottom, "bottom"}, {Fade::both, "both"}};
constexpr EnumRow<SideFade> kSideFades[] = {
    {SideFade::left, "left"}, {SideFade::right, "right"}, {SideFade::both, "both"}};

} // namespace

QString rawValue(Fade fade) { return rawText(kFades, fade); }
QString rawValue(SideFade fade) { return rawText(kSideFades, fade); }
std::optional<Fade> parseFade(const QString& raw) { return parseText(kFades, raw); }
std::optional<SideFade> parseSideFade(const QString& raw) { return parseText(kSideFades, raw); }

std::optional<double> revealLeft(const Box& box, const Item& item, double gutter) {
    if (item.left >= box.scrollLeft - 1 && item.left + item.width <= box.scrollLeft + box.width + 1)
        return std::nullopt;
    double t;
    if (item.left > box.scrollLeft && item.width + 2 * gutter <= box.width)
        t = item.left + item.width + gutter - box.width;
    else
        t = item.left - gutter;
    return settle(box, t);
}

std::optional<double> revealLead(const Box& box, const Item& item, double gutter) {
    return settle(box, item.left - gutter);
}

std::optional<double> chipRevealLeft(const Box& box, const Item& item, double fade) {
    const double most = std::max(0.0, box.scrollWidth - box.width);
    const bool leading = box.scrollLeft > 1;
    const bool trailing = box.scrollLeft < most - 1;
    const double clearLeft = box.scrollLeft + (leading ? fade : 0);
    const double clearRight = box.scrollLeft + box.width - (trailing ? fade : 0);
    if (item.left >= clearLeft - 1 && item.left + item.width <= clearRight + 1)
        return std::nullopt;
    const double t = item.left < clearLeft ? item.left - fade
                                           : item.left + item.width + fade - box.width;
    return settle(box, t);
}

std::optional<SideFade> sideFade(double scrollLeft, double scrollWidth, double clientWidth) {
    const bool before = scrollLeft > 1;
    const bool after = scrollWidth - clientWidth - scrollLeft > 1;
    if (before && after)
        return SideFade::both;
    if (before)
        return SideFade::left;
    if (after)
        return SideFade::right;
    return std::nullopt;
}

std::optional<Fade> fadeEdges(double scrollTop, double scrollHeight, double clientHeight) {
    const bool above = scrollTop > 1;
    const bool below = scrollHeight - clientHeight - scrollTop > 1;
    if (above && below)
        return Fade::both;
    if (above)
        return Fade::top;
    if (below)
        return Fade::bottom;
    return std::nullopt;
}

std::optional<double> pressRevert(const Press& press, double lastInput, double now,
                                  double scrollLeft, double windowMs) {
    if (now - press.at > windowMs)
        return std::nullopt;
    // An input at the very moment of the press counts as after it.
    if (!(press.at > lastInput))
        return std::nullopt;
    if (std::abs(scrollLeft - press.left) <= 1)
        return std::nullopt;
    return press.left;
}

} // namespace vetra::RailView
