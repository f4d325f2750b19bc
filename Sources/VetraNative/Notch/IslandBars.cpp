#include "VetraNative/Notch/IslandBars.h"

namespace vetra {

void IslandBars::set(std::shared_ptr<IslandMusicBars> bars, std::weak_ptr<DanceRig> dancer, bool playing,
                     bool running, const IslandPlace& place) {
    if (bars_) bars_->layer()->removeFromSuperlayer();
    bars_ = std::move(bars);
    if (!bars_) return;
    bars_->layer()->setOpacity(playing ? 1 : 0);
    bars_->setDancer(std::move(dancer));
    face_->addSublayer(bars_->layer());
    layout(place);
    bars_->setRunning(running);
}

void IslandBars::setDancer(std::weak_ptr<DanceRig> dancer) {
    if (bars_) bars_->setDancer(std::move(dancer));
}

void IslandBars::show(bool playing, bool running) {
    if (!bars_) return;
    bars_->layer()->setOpacity(playing ? 1 : 0);
    bars_->setRunning(running);
}

void IslandBars::setRunning(bool running) {
    if (bars_) bars_->setRunning(running);
}

void IslandBars::layout(const IslandPlace& place) {
    // Bars out in the bubble are framed by the bubble.
    if (!inWing()) return;
    const double pillHeight = NotchLayout::pillHeight();
    const Shape& pill = place.geometry.pill;
    double x;
    if (place.wide()) {
        x = place.wideSlots.vizX;
    } else if (place.placement.bars == PillPlacement::Side::left) {
        x = pill.left + NotchLayout::endInset(pillHeight);
    } else {
        x = pill.right - NotchLayout::endInset(pillHeight) - 25;
    }
    bars_->layer()->setFrame({x, place.top() - (pillHeight - 16) / 2 - 16, 25, 16});
}

void IslandBars::home(const IslandPlace& place) {
    if (!bars_) return;
    if (!inWing()) face_->addSublayer(bars_->layer());
    layout(place);
}

} // namespace vetra
