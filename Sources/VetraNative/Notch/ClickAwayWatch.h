#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Platform/X11Connection.h"

#include <functional>
#include <memory>

namespace vetra {

// Presses of the pointer's buttons outside the notch, anywhere on the X screen, while
// watched: the open panel closes on them. Reads raw button events of the process's X
// connection only between start() and stop(), so nothing is sampled while the panel is shut.
class ClickAwayWatch : private X11Listener {
public:
    explicit ClickAwayWatch(std::shared_ptr<X11Connection> x = X11Connection::shared());
    ~ClickAwayWatch() override;

    // Calls `clicked` on the main thread for each press at a root point `inside` refuses.
    void start(std::function<bool(const QPoint&)> inside, std::function<void()> clicked);
    void stop();
    bool watching() const { return watching_; }

private:
    void x11Event(const xcb_generic_event_t& event) override;

    std::shared_ptr<X11Connection> x_;
    Subscription listening_;
    std::function<bool(const QPoint&)> inside_;
    std::function<void()> clicked_;
    bool watching_ = false;
};

} // namespace vetra
