#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vetra {

// Finds the mascot's two eyes in one sprite cell by colour, and paints a box over with the
// colours around it, so the moments player can show the eyes on a layer of their own.
// Pixels are 4 bytes each (red, green, blue, alpha), rows from the top.
namespace EyeFinder {

// Inclusive pixel bounds.
struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    Box united(const Box& other) const;
    // Grown by `p` on every side, clamped to a w × h image.
    Box inset(int p, int w, int h) const;
    bool operator==(const Box&) const = default;
};

struct Eyes {
    Box left;
    Box right;
};

// The eyes: clearly blue pixels inside a dark, opaque body found in the cell's middle
// area, split at the body's middle column. Nothing when no body or no plausible pair.
// `rgba` holds at least width × height × 4 bytes.
std::optional<Eyes> eyes(const std::vector<std::uint8_t>& rgba, int width, int height);

// A copy of `rgba` with `box` filled, column by column, by a vertical blend of the pixels
// just above and just below it. `box` lies inside the image.
std::vector<std::uint8_t> patch(const std::vector<std::uint8_t>& rgba, int width, int height, const Box& box);

} // namespace EyeFinder
} // namespace vetra
