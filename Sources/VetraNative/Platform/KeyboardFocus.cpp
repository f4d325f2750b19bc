#include "VetraNative/Platform/KeyboardFocus.h"

#include "VetraNative/Platform/X11Connection.h"

namespace vetra {

X11KeyboardFocus::X11KeyboardFocus(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}

std::optional<quint32> X11KeyboardFocus::activeWindow() {
    if (!x_ || !x_->available()) return std::nullopt;
    return x_->activeWindow();
}

void X11KeyboardFocus::activate(quint32 window, unsigned long userTime) {
    if (!x_ || !x_->available() || window == XCB_NONE) return;
    const xcb_timestamp_t time = userTime ? xcb_timestamp_t(userTime) : XCB_CURRENT_TIME;
    const std::optional<xcb_window_t> active = x_->activeWindow();
    xcb_ewmh_request_change_active_window(x_->ewmh(), x_->screenNumber(), window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL, time,
                                          active && *active != window ? *active : XCB_NONE);
    // At the server's present time: a focus change the window manager made meanwhile never
    // makes the request stale. A window not yet viewable refuses it with an error, which the
    // connection reads and drops; the window manager's activation then gives it the keys.
    xcb_set_input_focus(x_->xcb(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    x_->flush();
}

} // namespace vetra
