#include "VetraNative/Notch/ClickAwayWatch.h"

namespace vetra {

ClickAwayWatch::ClickAwayWatch(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}

ClickAwayWatch::~ClickAwayWatch() { stop(); }

void ClickAwayWatch::start(std::function<bool(const QPoint&)> inside, std::function<void()> clicked) {
    inside_ = std::move(inside);
    clicked_ = std::move(clicked);
    if (watching_ || !x_ || !x_->available()) return;
    if (!x_->watchRawButtons(true)) return;
    watching_ = true;
    listening_ = x_->listen(*this);
}

void ClickAwayWatch::stop() {
    if (!watching_) return;
    watching_ = false;
    listening_.cancel();
    x_->watchRawButtons(false);
}

void ClickAwayWatch::x11Event(const xcb_generic_event_t& event) {
    if (!watching_ || !x_->isRawButtonPress(event)) return;
    // A raw press says nothing of where it landed: the pointer tells.
    const auto at = x_->pointer();
    if (!at) return;
    if (inside_ && inside_(*at)) return;
    if (clicked_) clicked_();
}

} // namespace vetra
