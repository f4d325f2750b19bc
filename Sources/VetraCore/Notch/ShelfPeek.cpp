#include "VetraCore/Notch/ShelfPeek.h"

#include <algorithm>
#include <cmath>

namespace vetra {

double ShelfDrop::distance(const QPointF& p, const QRectF& r) {
    const double dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const double dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return std::sqrt(dx * dx + dy * dy);
}

DragZone ShelfDrop::zone(const QPointF& point, const QRectF& pill, const QRectF& target, DragZone was) {
    const QRectF t =
        was == DragZone::over ? target.adjusted(-overSlack, -overSlack, overSlack, overSlack) : target;
    if (point.x() >= t.left() && point.x() <= t.right() && point.y() >= t.top() && point.y() <= t.bottom())
        return DragZone::over;
    const double d = distance(point, pill);
    if (was != DragZone::far && d <= leaveRadius) return DragZone::near;
    if (was == DragZone::far && d <= nearRadius) return DragZone::near;
    return DragZone::far;
}

ShelfPeekState ShelfPeekState::withCount(int count) {
    ShelfPeekState s;
    s.phase = s.rest = count > 0 ? Phase::collapsed : Phase::idle;
    s.count = count;
    return s;
}

ShelfPeekState::Phase ShelfPeekState::settle() const {
    if (summoned) return count > 0 ? Phase::holding : Phase::dragNear;
    return rest;
}

void ShelfPeekState::close() {
    const Phase target = count > 0 ? Phase::collapsed : Phase::idle;
    summoned = false;
    rest = target;
    const bool invitation = count == 0 && phase == Phase::dragNear;
    if (!dragging() || invitation) phase = target;
}

void ShelfPeekState::send(const Event& e) {
    using K = Event::Kind;
    switch (e.kind) {
    case K::drag:
        if (e.zone == DragZone::near)
            phase = Phase::dragNear;
        else if (e.zone == DragZone::over)
            phase = Phase::dragOver;
        else
            phase = settle();
        break;
    case K::dropped:
        if (e.count >= 1) {
            count = std::max(count, e.count);
            rest = Phase::holding;
            phase = Phase::holding;
        } else if (dragging()) {
            phase = settle();
        }
        break;
    case K::hover:
        if (e.inside && phase == Phase::collapsed)
            phase = Phase::holding;
        else if (!e.inside && phase == Phase::holding && rest == Phase::collapsed && !summoned)
            phase = Phase::collapsed;
        break;
    case K::files:
        count = e.count;
        if (e.count == 0)
            rest = Phase::idle;
        else if (rest == Phase::idle)
            rest = Phase::collapsed;
        if (!dragging() && (e.count == 0 || phase == Phase::idle)) phase = settle();
        break;
    case K::dragEnd:
        if (dragging()) phase = settle();
        break;
    case K::collapse:
        if (summoned) {
            close();
        } else {
            rest = count > 0 ? Phase::collapsed : Phase::idle;
            if (!dragging()) phase = rest;
        }
        break;
    case K::summon:
        if (summoned) {
            close();
        } else {
            summoned = true;
            if (!dragging()) phase = count > 0 ? Phase::holding : Phase::dragNear;
        }
        break;
    case K::dismiss:
        if (summoned) close();
        break;
    }
}

} // namespace vetra
