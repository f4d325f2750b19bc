#pragma once

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Support/NotchTimers.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>

namespace vetra {

class BarHooks;
class TileContext;

// Keeps the pill's short time and the control bar's weekday-and-time current: one tick just
// after each minute boundary, and none while the clock is off or nothing can be seen. Main
// thread only; the one pending tick waits in its NotchTimers, and the change watch ends
// with the clock.
class NotchClock : public QObject {
    Q_OBJECT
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
        // time zone or the locale change, for as long as the subscription it gives is kept;
        // default: the platform's change watch.
        std::function<Subscription(std::function<void()> changed)> watch;
    };

    // What the app's clock reads: the "notchClock" setting and whether the panel of `ctx`
    // (which outlives the clock) is open. The control bar it tells the weekday and time to is
    // the run's, handed in where both are.
    static Deps forApp(TileContext& ctx);

    explicit NotchClock(Deps deps, QObject* parent = nullptr);

    void start();
    void tick();
    bool running() const { return timer_ != 0; }

signals:
    // At every tick, the short time for the island's clock; none when the clock is off.
    void ticked(const std::optional<QString>& text);

private:
    void arm();

    Deps deps_;
    int timer_ = 0;
    bool watching_ = false;
    Subscription watch_;
};

} // namespace vetra
