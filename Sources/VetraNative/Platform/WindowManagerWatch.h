#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <memory>
#include <QObject>
#include <QTimer>

namespace vetra {

// Which window manager holds the screen, followed while the app runs: XFixes tells every new
// owner of the `WM_S<n>` selection, and the root's `_NET_SUPPORTING_WM_CHECK` names the
// manager's check window once it is ready. A manager that replaces another (`--replace`)
// takes the selection first, waits for the old one to go and only then answers map requests;
// a window mapped in between went to the manager that was quitting and is never mapped. So
// once the new manager has settled in (its check window set and the burst of changes over),
// `replaced` is told, and the app shows its windows to it again. Main thread only.
class WindowManagerWatch : public QObject, private X11Listener {
    Q_OBJECT
public:
    explicit WindowManagerWatch(std::shared_ptr<X11Connection> x = X11Connection::shared(),
                                QObject* parent = nullptr);
    ~WindowManagerWatch() override;

    // Starts following; false when the server cannot tell (no display, no XFixes).
    bool start();
    // The manager's check window (its identity), none when no manager holds the screen.
    xcb_window_t manager() const { return manager_; }
    // How long a burst of changes is let settle before the manager is read again.
    int settleMs = 250;

signals:
    // A manager took the screen that is not the one seen before (none before counts).
    void replaced();

private:
    void x11Event(const xcb_generic_event_t& event) override;
    void x11Lost() override;
    void settle();
    // The check window the root names when that window names itself, as EWMH asks.
    xcb_window_t readManager();

    std::shared_ptr<X11Connection> x_;
    Subscription listening_;
    xcb_atom_t selection_ = XCB_NONE;
    xcb_atom_t check_ = XCB_NONE;
    uint8_t fixesEvent_ = 0;
    xcb_window_t manager_ = XCB_NONE;
    QTimer settle_;
};

} // namespace vetra
