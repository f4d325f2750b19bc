#pragma once

#include "VetraCore/Notch/Moments.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace vetra {

// The notch's start switches, applied once when the first notch is built: VETRA_SCREEN
// ("agents" starts the panel on its agents screen), VETRA_OPEN (opens the panel), and, in
// off-screen runs only, the demo switches for still pictures: VETRA_FAKE_MUSIC (the pill
// shows music playing), VETRA_MOMENTS (every 2 s the mascot plays the next of its eight
// moments) and VETRA_CYCLE (every 2 s the panel opens or closes). The two repeating timers
// are owned here. Main thread only.
class NotchSwitches : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The environment (Env::flag and Env::value in the app).
        std::function<bool(const QString&)> flag;
        std::function<std::optional<QString>(const QString&)> value;
        bool offscreen = false;
        bool startOpen = false;
        std::function<void()> agentsScreen;
        std::function<void()> expand;
        std::function<void()> fakeMusic;
        std::function<void(Moment)> cue;
        // Collapses the open panel, opens the closed one.
        std::function<void()> cycle;
        std::function<double()> now; // ms since 1970
    };

    explicit NotchSwitches(Deps deps, QObject* parent = nullptr);

    void apply();
    // The moment the switch plays at a time: the cycle blink, glance, wave, cheer, alert,
    // squash, doze, wake, one step every 2 whole seconds.
    static Moment momentAt(double nowMs);

    bool fakeMusicOn() const { return fakeMusic_; }
    bool momentsRunning() const { return moments_.isActive(); }
    bool cycleRunning() const { return cycle_.isActive(); }

private:
    Deps deps_;
    QTimer moments_;
    QTimer cycle_;
    bool fakeMusic_ = false;
    bool applied_ = false;
};

} // namespace vetra
