#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <functional>
#include <memory>
#include <optional>
#include <QRect>

namespace vetra {

// Whether the window in front fills the notch screen: the active window is full screen
// (_NET_WM_STATE_FULLSCREEN) on the notch screen's monitor, or its frame covers the whole
// screen, and is not hidden. Followed through property changes of the root (another active
// window) and of the active window (its states), and through its moves, resizes, unmaps and
// end; nothing is polled. The keys moving to the notch itself, or to no window the manager
// names, keep the full-screen window that was in front. Screen sharing cannot be seen on X11, so
// `sharing` stays false. Main thread only.
class OutOfTheWayWatch : private X11Listener {
public:
    explicit OutOfTheWayWatch(std::shared_ptr<X11Connection> x = X11Connection::shared());
    ~OutOfTheWayWatch() override;

    // Told on each change of `fullscreen`.
    std::function<void(bool)> onFullscreen;
    bool fullscreen() const { return fullscreen_; }
    bool sharing() const { return false; }

    // Starts following the active window against the screen's rectangle (root coordinates).
    void start(const QRect& screen);
    void setScreen(const QRect& screen);
    // Windows of this process never count (the notch itself is a dock over the screen top).
    void ignore(xcb_window_t window) { ignored_ = window; }

    // Whether a window fills the notch screen: full screen on that monitor, or a frame that
    // covers it. Without a known frame, the full-screen state alone decides.
    static bool fillsScreen(bool fullscreenState, const std::optional<QRect>& frame, const QRect& screen);

private:
    void x11Event(const xcb_generic_event_t& event) override;
    void follow();
    void recheck();

    std::shared_ptr<X11Connection> x_;
    Subscription listening_;
    QRect screen_;
    xcb_window_t active_ = XCB_NONE;
    xcb_window_t ignored_ = XCB_NONE;
    bool fullscreen_ = false;
    bool started_ = false;
};

} // namespace vetra
