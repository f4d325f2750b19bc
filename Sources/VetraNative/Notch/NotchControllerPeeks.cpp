// The notch controller's hover peeks: a wing icon's line and the music card.
#include "VetraNative/Notch/NotchController.h"

#include <QPointer>

namespace vetra {

void NotchController::showIconPeek(const WingIcon& icon) {
    if (!island_) return;
    const auto line = island_->iconLine(icon);
    if (!line) return;
    island_->setPeek(*line);
    cancel(peekWork_);
    if (!has(IslandMode::peek)) island_->to(IslandMode::peek, false);
    peekingId_ = kIcon;
}

void NotchController::showMusicPeek() {
    if (!island_ || !deps_.musicCard) return;
    const auto card = deps_.musicCard();
    if (!card) return;
    cancel(peekWork_);
    island_->setMusicPeek(*card);
    if (!has(IslandMode::peek)) island_->to(IslandMode::peek, false);
    peekingId_ = kMusic;
}

void NotchController::refreshMusicPeek() {
    if (peekingId_ != kMusic || !has(IslandMode::peek)) return;
    const auto card = deps_.musicCard ? deps_.musicCard() : std::nullopt;
    if (!card) return endMusicPeek();
    island_->setMusicPeek(*card);
}

void NotchController::music(const MusicPeek::Hit& hit) {
    using Kind = MusicPeek::Hit::Kind;
    switch (hit.kind) {
    case Kind::none:
        return;
    case Kind::seek:
        if (const auto card = deps_.musicCard ? deps_.musicCard() : std::nullopt; card && deps_.musicSeek)
            deps_.musicSeek(hit.fraction * card->clock.dur);
        break;
    case Kind::toggle:
        if (deps_.musicToggle) deps_.musicToggle();
        break;
    case Kind::next:
        if (deps_.musicNext) deps_.musicNext();
        break;
    case Kind::open:
        expand();
        break;
    }
    // The card catches up with the new position or track once the player has moved.
    QPointer<NotchController> self(this);
    deps_.timers->after(0.25, [self] {
        if (self) self->refreshMusicPeek();
    });
}

} // namespace vetra
