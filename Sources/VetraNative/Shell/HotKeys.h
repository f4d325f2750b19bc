#pragma once

#include "VetraCore/Shortcuts/HotKeyRegistry.h"
#include "VetraNative/Platform/X11Connection.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

namespace vetra {

// The app's one registry of system-wide keys: each accelerator is grabbed on the X
// root window (also with NumLock and CapsLock held, so those locks do not swallow it),
// and a press anywhere runs its action on the main thread. A key held down runs it once:
// the server's repeats (presses while the key is down, or a release and a press of one
// time stamp where auto-repeat is not detectable) are not presses of the person's.
class HotKeys : public QObject, public HotKeyRegistry, private X11Listener {
    Q_OBJECT
public:
    static HotKeys& shared();
    static std::shared_ptr<HotKeys> sharedPointer();

    // `display` empty means the process's shared connection to the DISPLAY of the environment.
    explicit HotKeys(QByteArray display = {}, QObject* parent = nullptr);
    ~HotKeys() override;

    bool registerHotKey(const QString& accelerator, std::function<void()> action) override;
    void unregisterHotKey(const QString& accelerator) override;

    // The id the next registration that reaches the X server will take.
    quint32 nextId() const { return nextId_; }

    // Runs `work` once none of the grabbed keys is down: at once when none is, else when the
    // last one is let go. While a grabbed key is down the server sends every key to this
    // registry, not to the window that has the focus, so what gives a window the keys in
    // answer to a shortcut waits for the key's release. A release the server never sends (a
    // grab broken meanwhile, a key let go while another client held the keyboard) would keep
    // that work waiting for good, so it runs anyway once `keysUpLimitMs` has gone by.
    void whenKeysUp(std::function<void()> work);
    static constexpr int keysUpLimitMs = 1500;
    // Whether one of the grabbed keys is down now.
    bool keyDown() const { return !down_.isEmpty(); }

private:
    struct Held {
        quint32 id = 0;
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };

    bool connectDisplay();
    void x11Event(const xcb_generic_event_t& event) override;
    void x11Lost() override;
    bool fire(quint32 id);
    void ungrab(const Held& held);

    QByteArray display_;
    std::shared_ptr<X11Connection> x_;
    Subscription listening_;
    quint32 nextId_ = 1;
    QHash<QString, Held> held_;
    QHash<quint32, std::function<void()>> runs_;
    // The grabbed keys now down, and when each grabbed key was last let go.
    QSet<quint8> down_;
    QHash<quint8, quint32> releasedAt_;
    // When each grabbed key was last pressed (or repeated).
    QHash<quint8, quint32> pressedAt_;
    // What waits for the grabbed keys to be let go.
    QList<std::function<void()>> whenUp_;
    // Ends the wait for a release that does not come.
    QTimer keysUpLimit_;
    void keysUp();
    void runWhenUp();
};

} // namespace vetra
