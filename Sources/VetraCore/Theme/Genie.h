#pragma once

namespace vetra::Genie {

// The island's outline during one frame of a genie morph: x of the four corners and the
// height. The bottom edge follows the shape; the top edge pinches toward the neck.
struct Outline {
    double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0, height = 0;
    bool operator==(const Outline&) const = default;
};

// `progress` is clamped to 0...1 (not a number counts as 0). At halfway the top edge has
// gone 60 % of the way from the shape's width to `neck`; it never gets narrower than
// min(width, neck).
Outline outline(double left, double right, double height, double progress, double neck);

// The same for any shape value with `left`, `right` and `height`.
template <class Shape> Outline outline(const Shape& shape, double progress, double neck) {
    return outline(shape.left, shape.right, shape.height, progress, neck);
}

} // namespace vetra::Genie
