#include "VetraCore/Notch/EyeFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vetra::EyeFinder {

Box Box::united(const Box& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

Box Box::inset(int p, int w, int h) const {
    return {std::max(0, x0 - p), std::max(0, y0 - p), std::min(x1 + p, w - 1), std::min(y1 + p, h - 1)};
}

namespace {

// A growing bounding box; empty until the first point.
struct Grow {
    bool any = false;
    Box box;
    void add(int x, int y) {
        if (!any) {
            box = {x, y, x, y};
            any = true;
            return;
        }
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    }
};

} // namespace

std::optional<Eyes> eyes(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4) return std::nullopt;
    auto px = [&](int x, int y) { return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; };

    // The body: opaque, not bright and not blue, looked for in the middle of the cell so
    // that props and sparkles near the edges do not count.
    Grow body;
    for (int y = height * 15 / 100; y < height * 75 / 100; ++y) {
        for (int x = width * 15 / 100; x < width * 85 / 100; ++x) {
            const std::uint8_t* p = px(x, y);
            const int r = p[0], g = p[1], b = p[2], a = p[3];
            if (a > 200 && r + g + b <= 379 && b - r < 50) body.add(x, y);
        }
    }
    if (!body.any || body.box.width() <= width / 6 || body.box.height() <= height / 14) return std::nullopt;

    const int middle = (body.box.x0 + body.box.x1) / 2;
    Grow left;
    Grow right;
    for (int y = body.box.y0; y <= body.box.y1; ++y) {
        for (int x = body.box.x0; x <= body.box.x1; ++x) {
            const std::uint8_t* p = px(x, y);
            const int r = p[0], b = p[2], a = p[3];
            if (a > 100 && b > 150 && b - r > 60) (x < middle ? left : right).add(x, y);
        }
    }
    if (!left.any || !right.any) return std::nullopt;
    const Box& l = left.box;
    const Box& r = right.box;
    if (l.width() < 2 || l.height() < 2 || r.width() < 2 || r.height() < 2) return std::nullopt;
    const int hl = l.height();
    const int tolerance = hl > 3 ? hl / 2 : 2;
    if (std::abs(hl - r.height()) > tolerance) return std::nullopt;
    return Eyes{l, r};
}

std::vector<std::uint8_t> patch(const std::vector<std::uint8_t>& rgba, int width, int height, const Box& box) {
    std::vector<std::uint8_t> out = rgba;
    const int top = std::max(0, box.y0 - 1);
    const int bottom = std::min(box.y1 + 1, height - 1);
    int span = bottom - top;
    if (span < 2) span = 1;
    auto at = [&](int x, int y) { return (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; };
    for (int x = box.x0; x <= box.x1; ++x) {
        const std::size_t above = at(x, top);
        const std::size_t below = at(x, bottom);
        for (int y = box.y0; y <= box.y1; ++y) {
            const double f = double(y - top) / double(span);
            const std::size_t i = at(x, y);
            for (int c = 0; c < 4; ++c) {
                const double a = rgba[above + std::size_t(c)];
                const double b = rgba[below + std::size_t(c)];
                out[i + std::size_t(c)] = std::uint8_t(std::lround(a + f * (b - a)));
            }
        }
    }
    return out;
}

} // namespace vetra::EyeFinder
