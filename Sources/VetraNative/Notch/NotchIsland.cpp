#include "VetraNative/Notch/NotchIsland.h"

#include "VetraNative/Notch/NotchPanel.h"

#include <algorithm>

namespace vetra {

IslandViewIsland::IslandViewIsland(IslandView* view, NotchPanel* panel) : view_(view), panel_(panel) {}

IslandMode IslandViewIsland::mode() const { return view_ ? view_->mode() : IslandMode::collapsed; }

void IslandViewIsland::outline(IslandMode mode) {
    if (!view_ || !panel_) return;
    const Shape shape = view_->geometry().shape(mode);
    panel_->setOutline(shape, view_->radius(shape));
}

void IslandViewIsland::to(IslandMode mode, bool instant) {
    if (!view_) return;
    // During the morph the window takes both outlines, so neither end is clipped.
    if (panel_ && !instant) {
        const Shape from = view_->geometry().shape(view_->mode());
        const Shape goal = view_->geometry().shape(mode);
        const Shape both{std::min(from.left, goal.left), std::max(from.right, goal.right),
                         std::max(from.height, goal.height)};
        panel_->setOutline(both, view_->radius(goal));
    }
    QPointer<IslandView> view(view_);
    QPointer<NotchPanel> panel(panel_);
    view_->to(mode, instant, [this, view, panel, mode](bool landed) {
        if (landed && view && panel) outline(mode);
    });
    if (instant) outline(mode);
}

void IslandViewIsland::setPeek(const IslandView::PeekLine& line) {
    if (!view_) return;
    view_->setPeek(line);
    // A peek laid out again while showing may have grown.
    if (view_->mode() == IslandMode::peek && !view_->isMoving()) outline(IslandMode::peek);
}

bool IslandViewIsland::asking() const { return view_ && view_->isAsking(); }

void IslandViewIsland::clearAsk() {
    if (view_) view_->endAsk();
}

void IslandViewIsland::setAnswerHooks(std::function<void(bool)> answer, std::function<void()> more) {
    if (!view_) return;
    view_->onAnswer = std::move(answer);
    view_->onMore = std::move(more);
}

void IslandViewIsland::setMood(Mood mood) {
    if (view_) view_->setMood(mood);
}

void IslandViewIsland::setSessions(const QList<LiveSession>& sessions) {
    if (view_) view_->setSessions(sessions);
}

bool IslandViewIsland::restBare() const { return view_ && view_->restBare(); }

// Seam until the island view can tuck the pill beside the screen edge: the window hides
// instead (the out-of-the-way handling shows and hides it).
void IslandViewIsland::setTucked(bool tucked) {
    if (panel_) panel_->setVisible(!tucked);
}

void IslandViewIsland::takePanelShot() {
    if (view_) view_->takePanelShot();
}

// No peek is raised while a press on the bubble holds the drag gate.
bool IslandViewIsland::bubbleDragging() const { return view_ && view_->dragGate().busy(); }

double IslandViewIsland::outlineHeight(IslandMode mode) const {
    return view_ ? view_->geometry().shape(mode).height : 0;
}

} // namespace vetra
