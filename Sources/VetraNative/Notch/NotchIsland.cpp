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

// Seam until the island view keeps a picture of the panel for the closing morph.
void IslandViewIsland::takePanelShot() {}

// Seam until the island view has bubbles and their drag gate.
bool IslandViewIsland::bubbleDragging() const { return false; }

double IslandViewIsland::outlineHeight(IslandMode mode) const {
    return view_ ? view_->geometry().shape(mode).height : 0;
}

// Seam until the island view words its wing icons (`iconLine`): no icon gives a line yet, so
// no icon peek shows.
std::optional<IslandView::PeekLine> IslandViewIsland::iconLine(const WingIcon&) const { return std::nullopt; }

void IslandViewIsland::setMusicPeek(const MusicCard& card) {
    if (!view_) return;
    view_->setMusicPeek(card);
    if (view_->mode() == IslandMode::peek && !view_->isMoving()) outline(IslandMode::peek);
}

std::optional<WingIcons::LiveRef> IslandViewIsland::liveRef() const {
    if (!view_ || !view_->live()) return std::nullopt;
    return WingIcons::LiveRef{view_->live()->kind, view_->live()->id};
}

std::optional<PillFit::Bubble> IslandViewIsland::bubble() const {
    if (!view_) return std::nullopt;
    return view_->fit().bubble;
}

// Seam until the island view has its bubble stack: no bubble names a front session yet.
std::optional<QString> IslandViewIsland::bubbleSession() const { return std::nullopt; }

QStringList IslandViewIsland::petRank() const { return view_ ? view_->petRank() : QStringList(); }

} // namespace vetra
