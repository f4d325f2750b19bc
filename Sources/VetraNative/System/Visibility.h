#pragma once

#include "VetraCore/Support/ListenerList.h"
#include "VetraCore/System/EnergyState.h"

#include <functional>
#include <optional>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>

class QWidget;

namespace vetra {

// The app's one answer to "can anything be seen": the screens are off while the system goes
// to sleep (logind's PrepareForSleep on the system bus) or the screen saver runs (its
// ActiveChanged on the session bus, which is also the lock screen), and the window is hidden
// while the watched notch window is not shown. It is the app's only listener to those signals.
// Listeners run after each change of the state. Main thread only.
class Visibility : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // Where the sleep and screen-saver signals come from; not heard when absent.
        std::optional<QDBusConnection> systemBus;
        std::optional<QDBusConnection> sessionBus;
        std::function<void(const QString&)> log;
        // An off-screen run watches no window.
        bool offscreen = false;
    };

    // The app's one instance, over the desktop's buses unless the run is headless or off screen.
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

private slots:
    void prepareForSleep(bool sleeping);
    void saverActive(bool active);

private:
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
