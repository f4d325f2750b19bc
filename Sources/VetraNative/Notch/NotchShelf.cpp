// The notch controller's shelf: file drags from anywhere on the desktop, drops on the island,
// the shelf card under the pill, and the keys, menu and preview of a summoned shelf.
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Notch/DragWatch.h"
#include "VetraNative/Notch/NotchController.h"

#include <QPointer>
#include <algorithm>

namespace vetra {

namespace {
const QString kAskPeek = QStringLiteral("ask");
using Phase = ShelfPeekState::Phase;
using Kind = ShelfPeekState::Event::Kind;
} // namespace

bool NotchController::shelfDragging() const { return shelf_.dragging(); }

bool NotchController::shelfPeekShows() const {
    // The shelf card is what a peek without an id shows.
    return has(IslandMode::peek) && !peekingId_ && island_->shelfPeek();
}

bool NotchController::shelfShows() const {
    if (shelf_.phase == Phase::idle || shelf_.phase == Phase::collapsed) return false;
    // Out of the way, only a drag or a summoned shelf shows (the panel's open flag aside).
    Away rest = away_;
    rest.open = false;
    if (rest.tucked()) return shelf_.dragging() || shelf_.summoned;
    return true;
}

void NotchController::showShelf() {
    if (!island_) return;
    const IslandShelfCard::Look look = shelf_.phase == Phase::dragNear   ? IslandShelfCard::Look::target(false)
                                       : shelf_.phase == Phase::dragOver ? IslandShelfCard::Look::target(true)
                                                                         : IslandShelfCard::Look::files();
    island_->setShelfPeek(look, heldFiles_, shelfSelected_, shelf_.summoned);
    if (island_->mode() != IslandMode::peek) island_->to(IslandMode::peek, false);
}

void NotchController::startDragWatch() {
    if (dragWatch_ || deps_.offscreen || !deps_.dragFeed) return;
    dragWatch_ = std::make_unique<DragWatch>(std::move(deps_.dragFeed));
    QPointer<NotchController> self(this);
    dragWatch_->onMove = [self](QPointF at) {
        if (self) self->dragMoved(at);
    };
    dragWatch_->onEnd = [self] {
        if (self) self->dragEnded();
    };
    dragWatch_->start();
}

void NotchController::dragMoved(const QPointF& point) {
    if (!island_ || island_->mode() == IslandMode::expanded || asking_ || away_.tucked() || offDesktop_) return;
    cancel(shelfEndWork_);
    const std::optional<QRectF> pill = deps_.pillRect ? deps_.pillRect() : std::nullopt;
    if (!pill) return;
    const bool over = dragZone_ == DragZone::over;
    const double lean = over ? 44 : 28;
    const QRectF target(pill->left() - lean, pill->top(), pill->width() + 2 * lean, over ? 108 : 96);
    const DragZone zone = ShelfDrop::zone(point, *pill, target, dragZone_);
    if (zone == dragZone_) return;
    dragZone_ = zone;
    shelfSend(ShelfPeekState::Event::drag(zone));
}

void NotchController::dragEnded() {
    // One pending end at a time: an earlier one left running would end the next drag midway.
    schedule(shelfEndWork_, 0.15, [this] {
        dragZone_ = DragZone::far;
        shelfSend(ShelfPeekState::Event::of(Kind::dragEnd));
    });
}

void NotchController::fileDragEntered() {
    if (has(IslandMode::expanded)) {
        if (deps_.ctx) deps_.ctx->selectTab(QStringLiteral("shelf"), true, true, true);
        return;
    }
    if (!shelf_.dragging()) shelfSend(ShelfPeekState::Event::drag(DragZone::over));
}

bool NotchController::filesDropped(const QList<QUrl>& urls) {
    const bool kept = !urls.isEmpty() && deps_.shelfDrop && deps_.shelfDrop(urls);
    cancel(shelfEndWork_);
    dragZone_ = DragZone::far;
    if (!has(IslandMode::expanded)) {
        refreshHeld();
        shelfSend(kept ? ShelfPeekState::Event::dropped(int(urls.size())) : ShelfPeekState::Event::of(Kind::dragEnd));
    }
    return kept;
}

void NotchController::shelfSend(const ShelfPeekState::Event& event) {
    const ShelfPeekState before = shelf_;
    shelf_.send(event);
    if (shelf_.summoned != before.summoned)
        shelfSelected_ = shelf_.summoned && !heldFiles_.isEmpty() ? std::optional<int>(0) : std::nullopt;
    holdShelfKeys(shelf_.summoned && !has(IslandMode::expanded));
    syncAwayOpen();
    if (shelf_ == before && (shelf_.phase == Phase::idle || shelf_.phase == Phase::collapsed)) return;
    if (!island_) return;
    island_->setShelfHeld(shelf_.count);
    if (island_->mode() == IslandMode::expanded) return;
    if (peekingId_) {
        if (!shelf_.dragging() || peekingId_ == kAskPeek) return;
        // The drag takes the island over from the peek.
        cancel(peekWork_);
        peekingId_.reset();
    }
    if (shelfShows()) showShelf();
    else if (island_->mode() == IslandMode::peek && island_->shelfPeek()) island_->to(IslandMode::collapsed, false);
}

void NotchController::toggleShelf() {
    setOffDesktop(false);
    if (has(IslandMode::expanded)) collapse();
    if (peekingId_ && *peekingId_ != kAskPeek && !shelf_.summoned) {
        cancel(peekWork_);
        peekingId_.reset();
    }
    shelfSend(ShelfPeekState::Event::of(Kind::summon));
}

void NotchController::shelfHit(const IslandShelfCard::Hit& hit) {
    switch (hit.kind) {
    case IslandShelfCard::Hit::Kind::collapse:
        if (deps_.quickLook) deps_.quickLook->close();
        shelfSend(ShelfPeekState::Event::of(Kind::collapse));
        return;
    case IslandShelfCard::Hit::Kind::open:
        expand();
        if (deps_.ctx) deps_.ctx->selectTab(QStringLiteral("shelf"), true, true, true);
        return;
    case IslandShelfCard::Hit::Kind::file:
        if (hit.index < 0 || hit.index >= heldFiles_.size()) return;
        if (const auto& url = heldFiles_[hit.index].url; url && deps_.openFile) deps_.openFile(*url);
        return;
    }
}

void NotchController::refreshHeld() {
    heldFiles_ = deps_.shelfFiles ? deps_.shelfFiles() : QList<ShelfPeekFile>();
    // The selection always points inside the list.
    if (shelfSelected_ && *shelfSelected_ >= heldFiles_.size())
        shelfSelected_ = heldFiles_.isEmpty() ? std::nullopt : std::optional<int>(int(heldFiles_.size()) - 1);
}

void NotchController::shelfChanged() {
    refreshHeld();
    shelfSend(ShelfPeekState::Event::files(int(heldFiles_.size())));
}

void NotchController::resetShelf() {
    if (!shelfWatched_ && deps_.watchShelf) {
        shelfWatched_ = true;
        QPointer<NotchController> self(this);
        deps_.watchShelf([self] {
            if (self) self->shelfChanged();
        });
    }
    refreshHeld();
    shelf_ = ShelfPeekState::withCount(int(heldFiles_.size()));
    shelfSelected_.reset();
    dragZone_ = DragZone::far;
    holdShelfKeys(false);
    if (island_) island_->setShelfHeld(shelf_.count);
}

// ---- keys, menu and preview of the summoned shelf

void NotchController::holdShelfKeys(bool on) {
    if (shelfLease_.held() == on || deps_.offscreen) return;
    QPointer<NotchController> self(this);
    if (on) {
        // The plain keys act in the notch window, which takes the keyboard for them; Escape is
        // also held on the desktop (unless another owner of the notch holds it already), so the
        // shelf folds even where the window manager refuses the notch the keyboard.
        shelfLease_ = keyboard_->takeKeyboard(this);
        if (!shelfEscape_) {
            shelfEscape_ = std::make_unique<EscapeKey>(*deps_.keys, [self] {
                if (self) self->shelfKey(QStringLiteral("Escape"));
            });
        }
        shelfEscape_->registerKey();
        if (deps_.watchShelfClicks) {
            deps_.watchShelfClicks([self] {
                if (self) self->shelfSend(ShelfPeekState::Event::of(Kind::dismiss));
            });
        }
        return;
    }
    shelfLease_.end();
    // Only the shelf's own hold goes: an Escape held by the panel or an ask stays theirs.
    if (shelfEscape_) shelfEscape_->unregister();
    if (deps_.stopShelfClicks) deps_.stopShelfClicks();
    if (deps_.quickLook) deps_.quickLook->close();
}

bool NotchController::shelfKey(const QString& name) {
    if (!shelfLease_.held()) return false;
    const bool looking = deps_.quickLook && deps_.quickLook->visible();
    if (name == QLatin1String("Left") || name == QLatin1String("Up")) {
        moveShelf(-1);
    } else if (name == QLatin1String("Right") || name == QLatin1String("Down")) {
        moveShelf(1);
    } else if (name == QLatin1String("Space") || name == QLatin1String("Return")) {
        if (looking) deps_.quickLook->close();
        else if (shelfSelected_) quickLook(*shelfSelected_);
    } else if (name == QLatin1String("Backspace")) {
        if (shelfSelected_ && *shelfSelected_ < heldFiles_.size() && deps_.shelfRemove)
            deps_.shelfRemove(heldFiles_[*shelfSelected_].id);
    } else if (name == QLatin1String("Escape")) {
        if (looking) deps_.quickLook->close();
        else shelfSend(ShelfPeekState::Event::of(Kind::dismiss));
    } else {
        return false;
    }
    return true;
}

void NotchController::moveShelf(int delta) {
    if (heldFiles_.isEmpty()) return;
    const int index = shelfSelected_ ? std::clamp(*shelfSelected_ + delta, 0, int(heldFiles_.size()) - 1) : 0;
    if (shelfSelected_ && index == *shelfSelected_) return;
    shelfSelected_ = index;
    if (has(IslandMode::peek) && island_->shelfPeek()) showShelf();
    if (deps_.quickLook && deps_.quickLook->visible()) quickLook(index);
}

void NotchController::quickLook(int index) {
    if (!deps_.quickLook || index < 0 || index >= heldFiles_.size() || !heldFiles_[index].url) return;
    QList<QUrl> urls;
    for (const ShelfPeekFile& file : heldFiles_)
        if (file.url) urls << *file.url;
    deps_.quickLook->show(urls, int(urls.indexOf(*heldFiles_[index].url)));
}

void NotchController::shelfMenu(int index, QPoint at) {
    if (!island_ || index < 0 || index >= heldFiles_.size() || !deps_.popMenu) return;
    // The file is taken now, so the actions act on it even if the list changes meanwhile.
    const ShelfPeekFile file = heldFiles_[index];
    const bool has = file.url.has_value();
    const QUrl url = file.url.value_or(QUrl());
    QPointer<NotchController> self(this);
    auto with = [self](std::function<void(NotchController&)> act) {
        return [self, act = std::move(act)] {
            if (self) act(*self);
        };
    };
    QList<ShelfMenuItem> items;
    items << ShelfMenuItem{QStringLiteral("Open"), has, with([url](NotchController& c) {
                               if (c.deps_.openFile) c.deps_.openFile(url);
                           })};
    items << ShelfMenuItem{QStringLiteral("Preview"), has, with([file](NotchController& c) {
                               const int i = int(c.heldFiles_.indexOf(file));
                               if (i >= 0) c.quickLook(i);
                           })};
    items << ShelfMenuItem{QStringLiteral("Show in Folder"), has, with([url](NotchController& c) {
                               if (c.deps_.revealFile) c.deps_.revealFile(url);
                           })};
    items << ShelfMenuItem{};
    items << ShelfMenuItem{QStringLiteral("Remove from the Shelf"), true, with([id = file.id](NotchController& c) {
                               if (c.deps_.shelfRemove) c.deps_.shelfRemove(id);
                           })};
    deps_.popMenu(items, at);
}

void NotchController::syncAwayOpen() {
    const Away before = away_;
    away_.open = has(IslandMode::expanded) || shelf_.summoned || shelf_.dragging();
    applyAway(before);
}

void NotchController::passOver(std::function<void()> action) {
    if (island_ && has(IslandMode::collapsed) && island_->bubbleOn()) {
        schedule(openWork_, 0.18, std::move(action));
        return;
    }
    action();
}

} // namespace vetra
