#include "VetraNative/Notch/OutOfTheWayWatch.h"

#include "VetraCore/Support/Env.h"

namespace vetra {

OutOfTheWayWatch::OutOfTheWayWatch(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}
OutOfTheWayWatch::~OutOfTheWayWatch() = default;

void OutOfTheWayWatch::start(const QRect& screen) {
    screen_ = screen;
    if (started_ || !x_ || !x_->available()) return;
    started_ = true;
    listening_ = x_->listen(*this);
    x_->selectEvents(x_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    follow();
}

void OutOfTheWayWatch::setScreen(const QRect& screen) {
    if (screen == screen_) return;
    screen_ = screen;
    if (started_) recheck();
}

void OutOfTheWayWatch::follow() {
    const xcb_window_t now = x_->activeWindow().value_or(XCB_NONE);
    // The keys going to the notch, or to a window no manager keeps (the notch standing over a
    // full-screen app takes them so), leave that app where it was: it fills the screen under
    // the pill still, until it leaves full screen, hides or goes.
    if (fullscreen_ && active_ != XCB_NONE && (now == XCB_NONE || now == ignored_)) {
        recheck();
        return;
    }
    if (now != active_) {
        active_ = now;
        // Its states and its frame; the union of masks keeps what others select.
        if (active_ != XCB_NONE)
            x_->selectEvents(active_, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    recheck();
}

bool OutOfTheWayWatch::fillsScreen(bool fullscreenState, const std::optional<QRect>& frame, const QRect& screen) {
    if (!frame) return fullscreenState;
    // A full-screen window fills the monitor it is on: on another monitor it leaves the
    // notch screen alone. Its monitor is the one holding its frame's centre.
    if (fullscreenState) return screen.contains(frame->center());
    return frame->contains(screen);
}

void OutOfTheWayWatch::recheck() {
    bool full = false;
    if (active_ != XCB_NONE && active_ != ignored_ && !screen_.isEmpty()) {
        const QList<xcb_atom_t> types = x_->windowTypes(active_);
        const bool desktop = types.contains(x_->atom("_NET_WM_WINDOW_TYPE_DESKTOP")) ||
                             types.contains(x_->atom("_NET_WM_WINDOW_TYPE_DOCK"));
        const QList<xcb_atom_t> states = x_->windowStates(active_);
        if (!desktop && !states.contains(x_->atom("_NET_WM_STATE_HIDDEN")))
            full = fillsScreen(states.contains(x_->atom("_NET_WM_STATE_FULLSCREEN")), x_->windowFrame(active_),
                               screen_);
    }
    if (full == fullscreen_) return;
    fullscreen_ = full;
    VLOG(QStringLiteral("out of the way: fullscreen ") + (full ? QStringLiteral("true") : QStringLiteral("false")));
    if (onFullscreen) onFullscreen(full);
}

void OutOfTheWayWatch::x11Event(const xcb_generic_event_t& event) {
    const uint8_t type = event.response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == x_->root() && e.atom == x_->atom("_NET_ACTIVE_WINDOW")) follow();
        else if (e.window == active_ && e.atom == x_->atom("_NET_WM_STATE")) recheck();
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (e.window == active_) recheck();
    } else if (type == XCB_DESTROY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (e.window == active_) {
            active_ = XCB_NONE;
            recheck();
        }
    } else if (type == XCB_UNMAP_NOTIFY) {
        // Minimised or closed without the manager naming another window yet.
        const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        if (e.window == active_) {
            active_ = XCB_NONE;
            recheck();
        }
    }
}

} // namespace vetra
