#pragma once

#include <optional>
#include <QPointF>
#include <QRectF>

namespace vetra {

enum class DragZone { far, near, over };

// Classifies a file drag's distance to the pill, with hysteresis at every border.
namespace ShelfDrop {
inline constexpr double nearRadius = 120;
inline constexpr double leaveRadius = 150;
inline constexpr double overSlack = 10;
double distance(const QPointF& point, const QRectF& rect);
DragZone zone(const QPointF& point, const QRectF& pill, const QRectF& target, DragZone was);
} // namespace ShelfDrop

// The shelf peek under the pill: idle, a drag near or over it, open with files, or closed to a badge.
struct ShelfPeekState {
    enum class Phase { idle, dragNear, dragOver, holding, collapsed };
    struct Event {
        enum class Kind { drag, dropped, hover, files, dragEnd, collapse, summon, dismiss };
        Kind kind = Kind::dragEnd;
        DragZone zone = DragZone::far; // drag
        int count = 0;                 // dropped, files
        bool inside = false;           // hover

        static Event drag(DragZone z) { return {Kind::drag, z, 0, false}; }
        static Event dropped(int n) { return {Kind::dropped, DragZone::far, n, false}; }
        static Event hover(bool in) { return {Kind::hover, DragZone::far, 0, in}; }
        static Event files(int n) { return {Kind::files, DragZone::far, n, false}; }
        static Event of(Kind k) { return {k, DragZone::far, 0, false}; }
        bool operator==(const Event&) const = default;
    };

    Phase phase = Phase::idle;
    Phase rest = Phase::idle;
    int count = 0;
    bool summoned = false;

    static ShelfPeekState withCount(int count);
    bool dragging() const { return phase == Phase::dragNear || phase == Phase::dragOver; }
    bool showing() const { return dragging() || phase == Phase::holding; }
    bool badge() const { return count > 0 && phase == Phase::collapsed; }
    void send(const Event& event);

    bool operator==(const ShelfPeekState&) const = default;

private:
    Phase settle() const;
    void close();
};

} // namespace vetra
