#include "VetraNative/Platform/StackTop.h"

namespace vetra {

StackTop::StackTop(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}

StackTop::~StackTop() = default;

void StackTop::keep(xcb_window_t window) {
    if (!x_ || !x_->available() || window == XCB_NONE) return;
    window_ = window;
    if (!listening_.isActive()) {
        listening_ = x_->listen(*this);
        x_->selectEvents(x_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
    x_->stackOnTop(window_);
}

void StackTop::stop() {
    window_ = XCB_NONE;
    listening_.cancel();
}

void StackTop::x11Event(const xcb_generic_event_t& event) {
    if (window_ == XCB_NONE || (event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (e.window != x_->root()) return;
    if (e.atom == x_->atom("_NET_CLIENT_LIST_STACKING") || e.atom == x_->atom("_NET_ACTIVE_WINDOW"))
        x_->stackOnTop(window_);
}

} // namespace vetra
