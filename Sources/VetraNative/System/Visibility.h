#pragma once

#include "VetraCore/Support/ListenerList.h"
#include "VetraCore/System/EnergyState.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QPointer>

class QWidget;

namespace vetra {

class ScreenSleep;

// The app's one answer to "can anything be seen": the screens are off while the system goes
// to sleep or the screen saver runs (the lock screen too; `ScreenSleep` hears both), and the
// window is hidden while the watched notch window is not shown. Listeners run after each
// change of the state. Main thread only.
class Visibility : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // Where the sleep and screen-saver signals come from (it outlives the visibility);
        // not heard when absent.
        ScreenSleep* screens = nullptr;
        std::function<void(const QString&)> log;
        // An off-screen run watches no window.
        bool offscreen = false;
    };

    // The app's one instance, hearing the desktop's screens unless the run is headless or off screen.
    static Visibility& shared();

    explicit Visibility(Deps deps, QObject* parent = nullptr);

    const EnergyState& state() const { return state_; }
    Subscription addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
    // Told each time the system has woken from sleep (PrepareForSleep(false)), after the state
    // listeners: timers that count wall-clock time re-arm here.
    Subscription addWakeListener(std::function<void()> listener) { return wakeListeners_.add(std::move(listener)); }

    // Makes this window the one whose showing and hiding drives `windowVisible`, replacing any
    // window watched before. A window that goes away counts as visible.
    void watch(QWidget* window);
    // The energy profile's reading (power saver on, or performance held back by heat).
    void setLowPower(bool low);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareForSleep(bool sleeping);
    void saverActive(bool active);
    void update();

    Deps deps_;
    EnergyState state_;
    ListenerList<> listeners_;
    ListenerList<> wakeListeners_;
    QPointer<QWidget> window_;
    bool systemAsleep_ = false;
    bool saverActive_ = false;
    bool windowVisible_ = true;
    bool lowPower_ = false;
};

} // namespace vetra
