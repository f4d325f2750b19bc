#pragma once

#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Notch/PillFit.h"
#include "VetraCore/Notch/PillPlacement.h"

#include <algorithm>
#include <optional>

namespace vetra {

// Where the island's parts go, as the island view tells them each time it lays them out: the
// island's geometry, the width and placement the user chose, the capped widths' fit, the wide
// width's slots and the pixels per point to snap to. A value made afresh for every layout, so
// a part never holds on to a stale one.
struct IslandPlace {
    IslandGeometry geometry;
    PillWidth width = PillWidth::wide;
    PillPlacement placement = PillPlacement::standard();
    PillFit fit;
    PillSlots wideSlots;
    double scale = 2;

    bool wide() const { return width == PillWidth::wide; }
    bool facesRight() const { return placement.faces == PillPlacement::Side::right; }
    // The pill's depth now, the side of a face in it, and the view's top edge (y up: the
    // screen edge).
    static double pillHeight() { return NotchLayout::pillHeight(); }
    static double faceSize() { return std::min(NotchLayout::pillHeight() - 8, 20.0); }
    double top() const { return geometry.height; }
};

// The island's morph as the parts that run beside it see it: the mode it goes to, whether it
// still moves, the plan it plays (a token that changes with every plan) and the media time
// of a moment of it. The stage implements it; the fades and the clock's trip read it to
// drop late work meant for a plan that is gone.
class IslandMorphState {
public:
    virtual ~IslandMorphState() = default;
    virtual IslandMode mode() const = 0;
    virtual bool moving() const = 0;
    virtual int token() const = 0;
    // The media time `at` seconds after the playing morph's outline began; none before it has begun.
    virtual std::optional<double> morphTime(double at) const = 0;
};

} // namespace vetra
