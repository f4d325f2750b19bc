#pragma once

#include <QByteArray>
#include <QImage>

namespace vetra {

// SVG pictures (the symbol icons, the brand marks) drawn by Qt SVG, built as a module of its
// own ("pindle-svg.so", Support/OnUseModule) and opened with the first picture drawn: the
// pill's first frame draws none, so the start does not load Qt SVG. Main thread (the pictures
// are drawn where they are painted).
namespace SvgPicture {

struct Look {
    double opacity = 1;
    // The painter's antialiasing asked for (the SVG's own shapes may ask for it anyway).
    bool antialias = false;
    // The picture keeps its own aspect, centred, instead of filling the square.
    bool keepAspect = false;
};

// `svg` drawn into a square of `pixels`. Null when the SVG is not valid, or when the module
// cannot be opened (said once in the log).
QImage draw(const QByteArray& svg, int pixels, const Look& look);

// The module's entry, as the module and the app both see it.
using Entry = QImage(const QByteArray& svg, int pixels, const Look& look);
inline constexpr const char* module = "svg";
inline constexpr const char* entry = "vetra_draw_svg";

} // namespace SvgPicture

} // namespace vetra
