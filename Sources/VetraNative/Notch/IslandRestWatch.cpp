#include "VetraNative/Notch/IslandRestWatch.h"

namespace vetra {

IslandRestWatch::IslandRestWatch() {
    timer_.setInterval(33);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onRead) onRead();
    });
}

bool IslandRestWatch::setTucked(bool tucked, bool armed) {
    armed_ = armed;
    if (tucked == tucked_) return false;
    tucked_ = tucked;
    return true;
}

void IslandRestWatch::follow(bool wanted) {
    if (wanted == timer_.isActive()) return;
    if (!wanted) {
        timer_.stop();
        return;
    }
    timer_.start();
    if (onRead) onRead();
}

} // namespace vetra
