#include "VetraNative/Notch/NotchIsland.h"

#include "VetraNative/Mascot/VetraMoments.h"

#include "VetraNative/Notch/NotchPanel.h"

namespace vetra {

IslandViewIsland::IslandViewIsland(IslandView* view, NotchPanel* panel) : view_(view), panel_(panel) {
    if (!view_) return;
    // Frame by frame the window is the outline the island draws in that frame.
    view_->onOutline = [this](const Shape& shape, double radius) {
        if (panel_) panel_->setOutline(shape, radius);
    };
}

IslandViewIsland::~IslandViewIsland() {
    if (view_) view_->onOutline = {};
}

IslandMode IslandViewIsland::mode() const { return view_ ? view_->mode() : IslandMode::collapsed; }

void IslandViewIsland::outline(IslandMode mode) {
    if (!view_ || !panel_) return;
    const Shape shape = view_->geometry().shape(mode);
    panel_->setOutline(shape, view_->radius(shape));
}

// The window follows through `onOutline`, in the morph's frames and as it lands.
void IslandViewIsland::to(IslandMode mode, bool instant) {
    if (view_) view_->to(mode, instant);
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

void IslandViewIsland::momentsMood(Mood mood) {
    if (VetraMoments* m = view_ ? view_->moments() : nullptr) m->mood(mood);
}

void IslandViewIsland::momentsEvent(MomentEvent event) {
    if (VetraMoments* m = view_ ? view_->moments() : nullptr) m->event(event);
}

void IslandViewIsland::momentsAgents(const QList<LiveSession>& sessions) {
    if (VetraMoments* m = view_ ? view_->moments() : nullptr) m->agents(sessions);
}

void IslandViewIsland::setDemo(const std::optional<PillPreview::Demo>& demo) {
    if (view_) view_->setDemo(demo);
}

void IslandViewIsland::setSessions(const QList<LiveSession>& sessions) {
    if (view_) view_->setSessions(sessions);
}

bool IslandViewIsland::restBare() const { return view_ && view_->restBare(); }

// The window stays: the island redraws its rest, and its outline follows frame by frame.
void IslandViewIsland::setTucked(bool tucked, bool armed) {
    if (view_) view_->setTucked(tucked, armed);
}

void IslandViewIsland::takePanelShot() {
    if (view_) view_->takePanelShot();
}

// No peek is raised while a press on the bubble holds the drag gate.
bool IslandViewIsland::bubbleDragging() const { return view_ && view_->bubble().dragGate().busy(); }

double IslandViewIsland::outlineHeight(IslandMode mode) const {
    return view_ ? view_->geometry().shape(mode).height : 0;
}

std::optional<IslandView::PeekLine> IslandViewIsland::iconLine(const WingIcon& icon) const {
    return view_ ? view_->iconLine(icon) : std::nullopt;
}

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

std::optional<QString> IslandViewIsland::bubbleSession() const {
    return view_ ? view_->bubbleSession() : std::nullopt;
}

QStringList IslandViewIsland::petRank() const { return view_ ? view_->faces().rank() : QStringList(); }
void IslandViewIsland::setShelfPeek(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files,
                                    std::optional<int> selected, bool summoned) {
    if (!view_) return;
    view_->setShelfPeek(look, files, selected, summoned);
    // The card may have grown or shrunk while showing.
    if (view_->mode() == IslandMode::peek && !view_->isMoving()) outline(IslandMode::peek);
}

bool IslandViewIsland::shelfPeek() const { return view_ && view_->shelfPeek(); }

void IslandViewIsland::setShelfHeld(int count) {
    if (view_) view_->setShelfHeld(count);
}

} // namespace vetra
