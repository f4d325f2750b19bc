#pragma once

#include "VetraCore/Support/Clock.h"
#include "VetraNative/Support/NotchTimers.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

namespace vetra {

class BarHooks;

// Keeps the pill's short time and the control bar's weekday-and-time current: one tick just
// after each minute boundary, and none while the clock is off or nothing can be seen. Main
// thread only; the one pending tick waits in its NotchTimers.
class NotchClock {
public:
    struct Deps {
        std::unique_ptr<NotchTimers> timers; // default: Qt timers
        std::function<double()> now;         // ms since 1970; default: the wall clock
        std::function<bool()> use24;         // default: the app's one hour format (HourCycle)
        std::function<LocalCal()> cal;       // default: the current time zone
        std::function<bool()> enabled;       // the clock setting
        std::function<bool()> panelOpen;
        BarHooks* bar = nullptr;
        // The screens are on and the notch window is visible; default: the visibility rules.
        std::function<bool()> visible;
        // Installs, once, what calls start() again when the visibility, the system time, the
        // time zone or the locale change; default: the platform's change watch.
        std::function<void(std::function<void()> changed)> watch;
    };

    // The app's clock over the app's settings, telling the weekday and time to `bar`; the
    // start-up owns it with the bar, which outlives it.
    static std::unique_ptr<NotchClock> forApp(BarHooks& bar);

    explicit NotchClock(Deps deps);
    NotchClock(const NotchClock&) = delete;
    NotchClock& operator=(const NotchClock&) = delete;

    // Where the short time goes (the island's clock); none when the clock is off.
    std::function<void(const std::optional<QString>& text)> paint;

    void start();
    void tick();
    bool running() const { return timer_ != 0; }

private:
    void arm();

    Deps deps_;
    // What the change watches reach the clock through; gone with it.
    std::shared_ptr<NotchClock*> self_ = std::make_shared<NotchClock*>(this);
    int timer_ = 0;
    bool watching_ = false;
};

} // namespace vetra
