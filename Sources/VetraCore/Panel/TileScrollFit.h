#pragma once

#include <optional>
#include <QList>

namespace vetra {

// How a tile's vertical list uses the height it is given: unclipped when every row fits;
// cut after the last row that fits whole with a "+N more" count of rows still below; or
// an ordinary scrolling list with a fading bottom edge when the first row, or a tall next
// row, does not fit.
namespace TileScrollFit {

inline constexpr double tolerance = 0.5;
inline constexpr double tallRow = 64;

struct Result {
    std::optional<double> height; // clip to this; none = no clipping
    int more = 0;                 // rows below the visible part
    bool fade = false;            // scroll with the bottom edge fading
    bool operator==(const Result&) const = default;
};

// `heights` holds each row's measured height, none while a row has not been measured. A
// measured height of 0 is a real row (an empty one) and takes part like any other.
Result fit(const QList<std::optional<double>>& heights, double spacing, double room, double offset);

} // namespace TileScrollFit

} // namespace vetra
