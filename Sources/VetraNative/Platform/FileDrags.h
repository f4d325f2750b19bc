#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <functional>
#include <memory>
#include <QPoint>
#include <QTimer>

namespace vetra {

// Drags anywhere on the desktop, as the drag-and-drop protocol shows them to a bystander: a
// drag begins when some window takes the drag selection; while it holds the first button the
// pointer is followed; the button going up ends it. Main thread only.
class DragFeed {
public:
    struct Hooks {
        std::function<void()> began;
        std::function<void(QPoint)> moved; // root coordinates
        std::function<void()> released;
    };
    virtual ~DragFeed() = default;
    // Starts telling `hooks`; false when drags cannot be seen.
    virtual bool start(Hooks hooks) = 0;
    // Asks whether the current drag carries files; `answer` runs at most once, later, on the
    // main thread (not at all when the drag's owner never answers).
    virtual void askFiles(std::function<void(bool files)> answer) = 0;
};

// The X11 feed on the process's one connection: XFixes tells each new owner of
// `XdndSelection`; from then until the first button is up the pointer is read every 16 ms
// (nothing is read between drags); the owner is asked for the drag's "text/uri-list" once.
class XdndDragFeed : public DragFeed, private X11Listener {
public:
    explicit XdndDragFeed(std::shared_ptr<X11Connection> x = X11Connection::shared());
    ~XdndDragFeed() override;

    bool start(Hooks hooks) override;
    void askFiles(std::function<void(bool files)> answer) override;
    bool following() const { return poll_.isActive(); }

    // A "text/uri-list" names at least one local file.
    static bool namesFiles(const QByteArray& uriList);

private:
    void x11Event(const xcb_generic_event_t& event) override;
    void x11Lost() override;
    void sample();
    void finish();

    std::shared_ptr<X11Connection> x_;
    Hooks hooks_;
    Subscription listening_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t selection_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    uint8_t fixesEvent_ = 0;
    xcb_timestamp_t since_ = XCB_CURRENT_TIME;
    bool live_ = false;
    std::optional<QPoint> last_;
    std::function<void(bool)> answer_;
    QTimer poll_;
};

} // namespace vetra
