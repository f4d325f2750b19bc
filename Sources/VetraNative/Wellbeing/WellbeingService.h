#pragma once

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Wellbeing/NudgeClock.h"
#include "VetraCore/Wellbeing/Wellbeing.h"
#include "VetraNative/Live/IslandLiveService.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QTimer>

namespace vetra {

class TileContext;
class VetraStore;

// The wellbeing nudges: the user's settings and today's water log (kept in the store), the
// nudge clock's due map, one owned wake-up timer (the next due time, one second past the
// next local midnight, and at least every 30 minutes), and the eyes countdown's one-second
// timer. A due nudge shows as an ask card on the notch when the user may be interrupted;
// otherwise it is held five minutes. Main thread.
class WellbeingService : public QObject {
    Q_OBJECT
public:
    struct Deps {
        VetraStore* store = nullptr;
        TileContext* tiles = nullptr;
        std::function<double()> now;       // ms since 1970; the wall clock by default
        std::function<LocalCal()> calendar; // the local calendar; the current zone by default
        // Seconds since the last input anywhere; absent where it cannot be read (then the
        // user is never taken for away on that ground).
        std::function<std::optional<double>()> idleSeconds;
        // The screens are off or locked.
        std::function<bool()> screenUnavailable;
        // A focus or break run of the time engine is counting down (absent: no time engine).
        std::function<bool()> timeFocusRunning;
        // The eyes countdown's line on the pill: seconds left, or nothing to give the line back.
        std::function<void(std::optional<int> left)> paintCountdown;
        // The pill's live line is held by the time engine, a call or a meeting: no countdown.
        std::function<bool()> liveLineTaken;
    };

    // What the app's service is made from: the app's store, the panel's context and, where
    // there is a display, the desktop's idle time. The app's services add the screens, the
    // time engine and the live line they own.
    static Deps forApp(TileContext& ctx);
    explicit WellbeingService(Deps deps, QObject* parent = nullptr);

    const WellbeingSettings& settings() const { return settings_; }
    const WaterLog& log() const { return log_; }
    const NudgeClock::Due& due() const { return due_; }
    int streak() const;
    bool started() const { return started_; }
    // When the wake-up timer fires next (ms since 1970), if armed.
    std::optional<double> wakeAt() const { return wakeAt_; }
    bool countingDown() const { return countdown_.isActive(); }

    // The countdown's line for `left` seconds: a break ring emptying by a twentieth a second.
    static LiveLine countdownLine(int left);
    void start();
    void tick();
    // The user is back (wake, unlock): stand and eyes restart, then a tick.
    void back();
    void addGlass(int n);
    void update(const std::function<void(WellbeingSettings&)>& change);
    // The answer of a nudge card.
    void answered(Nudge n, bool yes);

    // The texts of a card: title, sub line and the yes button.
    struct Words {
        QString title, sub, yes;
        bool operator==(const Words&) const = default;
    };
    static Words words(Nudge n, const WellbeingSettings& s, int glasses);
    NudgeClock::Block block() const;

signals:
    void changed();

private:
    bool show(Nudge n);
    void arm(std::optional<double> wake);
    void startCountdown();
    void stopCountdown();
    void countdownTick();
    void storeLog();
    double now() const { return deps_.now(); }
    LocalCal cal() const { return deps_.calendar(); }

    Deps deps_;
    WellbeingSettings settings_;
    WaterLog log_;
    std::optional<WaterLog> storedLog_; // what the store holds
    NudgeClock::Due due_;
    bool started_ = false;
    QTimer timer_;
    std::optional<double> wakeAt_;
    QTimer countdown_;
    double countdownEnd_ = 0;
    Subscription wake_;
};

} // namespace vetra
