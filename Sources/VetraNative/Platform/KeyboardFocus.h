#pragma once

#include <memory>
#include <optional>
#include <QtGlobal>

namespace vetra {

class X11Connection;

// Who has the keyboard on the desktop, and handing it to a window. X window ids; times are
// the X server's milliseconds of the user's click or key (0: none known).
class KeyboardFocus {
public:
    virtual ~KeyboardFocus() = default;
    // The window the window manager calls active, if any.
    virtual std::optional<quint32> activeWindow() = 0;
    // Asks the window manager to activate the window on the user's behalf, then gives it the
    // input focus.
    virtual void activate(quint32 window, unsigned long userTime) = 0;
};

// Over the process's X connection: _NET_ACTIVE_WINDOW as an application acting on its
// user's event (source 1, with the event's time and the window now active), then
// SetInputFocus, so a window manager that ignores the request still leaves the keys with
// the window. Nothing without a display.
class X11KeyboardFocus final : public KeyboardFocus {
public:
    explicit X11KeyboardFocus(std::shared_ptr<X11Connection> x);
    std::optional<quint32> activeWindow() override;
    void activate(quint32 window, unsigned long userTime) override;

private:
    std::shared_ptr<X11Connection> x_;
};

} // namespace vetra
