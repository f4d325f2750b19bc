#pragma once

#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Notch/IslandLive.h"
#include "VetraCore/Support/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <QImage>
#include <QObject>
#include <QTimer>

namespace vetra {

// The live line as the island draws it.
struct LiveLine {
    IslandLive::Kind kind = IslandLive::Kind::timer;
    QString text;
    double progress = 0;
    double rate = 0; // progress per second
    std::shared_ptr<const QImage> icon;
    bool mic = false;
    bool clockBeside = false;
    std::optional<QString> id;
    std::optional<QString> title;

    // A call without words shows only its ring.
    bool ringOnly() const { return kind == IslandLive::Kind::call && text.isEmpty(); }

    bool operator==(const LiveLine& o) const {
        return kind == o.kind && text == o.text && progress == o.progress && rate == o.rate &&
               icon == o.icon && mic == o.mic && clockBeside == o.clockBeside && id == o.id &&
               title == o.title;
    }
};

// The focus clock of the panel's control bar.
struct BarFocus {
    QString focusClock;
    QString focusClockShape; // digits as "0", a stable width
    bool focusRunning = false;
    int focusMinutesLeft = 0;
    bool operator==(const BarFocus&) const = default;
};

// Keeps the pill's live line current: recomputes it on every change it hears of and arms one
// single-shot timer for the moment the line next changes by itself. Main thread only.
class IslandLiveService : public QObject {
    Q_OBJECT
public:
    // Where the facts come from. An unset `time` means there is no time engine: nothing runs.
    struct Sources {
        std::function<std::optional<TimeState>()> time;
        std::function<QList<DayEvent>()> events;
        std::function<CallShow()> callShow;
        std::function<std::optional<CallState>()> call;
        std::function<bool()> visible; // screens on and the notch window visible
        std::function<double()> now;   // milliseconds since 1970
        std::function<Subscription(std::function<void()>)> watchTime;
        std::function<Subscription(std::function<void()>)> watchVisibility;
        std::function<void(bool pause)> focusAct; // the bar's focus button: pause or start
    };
    // The island view, when the notch has one.
    struct Island {
        std::function<void(const std::optional<LiveLine>&)> setReal; // kept while a preview runs
        std::function<bool()> previewing;
        std::function<void(const std::optional<LiveLine>&)> show;
    };

    // Over the facts it reads for its whole life; an unset fact reads as nothing there.
    explicit IslandLiveService(Sources sources, QObject* parent = nullptr);
    // Installed by the notch controller when it builds its island; cleared with an empty Island.
    void setIsland(Island island) { island_ = std::move(island); }
    void start();
    void refresh();
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    // The bar's focus toggle: pause a running focus, else start one.
    void focusToggle();

    // Whether the time engine, a call or the day holds the line now.
    bool taken() const;
    // A line another feature shows for a while (the eyes countdown): it stands on the pill
    // while nothing of the line's own holds it, and a new slot of its own wins over it.
    // Nothing gives the line back.
    void lend(const std::optional<LiveLine>& line);
    const std::optional<LiveLine>& lent() const { return lent_; }

    // The delay of the armed refresh, if any (whole milliseconds).
    std::optional<int> armedMs() const;
    const std::optional<LiveLine>& line() const { return line_; }

    static LiveLine lineFor(const IslandLive::Slot& slot, const TimeState& state, double now,
                            const std::optional<CallState>& call, CallPill pill);
    // A sample Zoom call, 12 minutes in, for the settings preview of the pill.
    static std::optional<LiveLine> demoCall(CallPill pill, double now);

signals:
    // The control bar's focus clock, while the panel holds the line (only changed values).
    void barFocus(const BarFocus& focus);

private:
    Sources sources_;
    Island island_;
    QTimer timer_;
    bool paused_ = false;
    bool started_ = false;
    std::optional<LiveLine> line_;
    std::optional<LiveLine> lent_;
    std::optional<BarFocus> bar_;
    QList<Subscription> subscriptions_;
};

} // namespace vetra
