#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <memory>
#include <QObject>

namespace vetra {

// Whether a compositing manager blends this screen, followed while the app runs: XFixes tells
// every change of the `_NET_WM_CM_S<n>` selection's owner (a compositor started, replaced,
// quit or crashed), so a window made see-through for one is made again opaque when it goes,
// and the other way round. Main thread only.
class CompositorWatch : public QObject, private X11Listener {
    Q_OBJECT
public:
    explicit CompositorWatch(std::shared_ptr<X11Connection> x = X11Connection::shared(), QObject* parent = nullptr);
    ~CompositorWatch() override;

    // Starts following; false when the server cannot tell (no display, no XFixes).
    bool start();
    bool compositing() const { return compositing_; }

signals:
    // Told once per change, never for an owner that replaced another.
    void changed(bool compositing);

private:
    void x11Event(const xcb_generic_event_t& event) override;
    void x11Lost() override;

    std::shared_ptr<X11Connection> x_;
    Subscription listening_;
    xcb_atom_t selection_ = XCB_NONE;
    uint8_t fixesEvent_ = 0;
    bool compositing_ = false;
};

} // namespace vetra
