#include "VetraCore/Panel/TileScrollFit.h"

#include <algorithm>

namespace vetra::TileScrollFit {

Result fit(const QList<std::optional<double>>& heights, double spacing, double room, double offset) {
    if (!(room > 0) || heights.isEmpty()) return {};
    if (std::any_of(heights.begin(), heights.end(), [](const auto& h) { return !h.has_value(); })) return {};
    const qsizetype count = heights.size();
    double total = (count - 1) * spacing;
    for (const auto& h : heights) total += *h;
    if (total <= room + tolerance) return {};
    if (*heights[0] > room + tolerance) return {std::nullopt, 0, true};
    double fitted = *heights[0];
    for (qsizetype i = 1; i < count; ++i) {
        const double next = fitted + spacing + *heights[i];
        if (next > room + tolerance) {
            if (*heights[i] > tallRow) return {std::nullopt, 0, true};
            break;
        }
        fitted = next;
    }
    const double seen = fitted + std::max(0.0, offset) + tolerance;
    int more = 0;
    double bottom = 0;
    for (qsizetype j = 0; j < count; ++j) {
        bottom += *heights[j] + (j > 0 ? spacing : 0);
        if (bottom > seen) ++more;
    }
    return {fitted, more, false};
}

} // namespace vetra::TileScrollFit
