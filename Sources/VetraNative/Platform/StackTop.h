#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <memory>

namespace vetra {

// Keeps one window that no window manager stacks (override-redirect) above every other
// window of the screen: put on top when it starts, and again each time the manager restacks
// its windows (`_NET_CLIENT_LIST_STACKING`) or activates another, which may lift a window
// above it. Menus and popups mapped later still come above it until they go. Main thread only.
class StackTop : private X11Listener {
public:
    explicit StackTop(std::shared_ptr<X11Connection> x = X11Connection::shared());
    ~StackTop() override;
    StackTop(const StackTop&) = delete;
    StackTop& operator=(const StackTop&) = delete;

    // Follows `window` until `stop()`; another call follows that window instead.
    void keep(xcb_window_t window);
    void stop();
    bool keeping() const { return window_ != XCB_NONE; }

private:
    void x11Event(const xcb_generic_event_t& event) override;

    std::shared_ptr<X11Connection> x_;
    Subscription listening_;
    xcb_window_t window_ = XCB_NONE;
};

} // namespace vetra
