#pragma once

#include "VetraCore/Shortcuts/HotKeyRegistry.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace vetra {

// The app's one registry of system-wide keys: each accelerator is grabbed on the X
// root window (also with NumLock and CapsLock held, so those locks do not swallow it),
// and a press anywhere runs its action on the main thread.
class HotKeys : public QObject, public HotKeyRegistry {
    Q_OBJECT
public:
    static HotKeys& shared();
    static std::shared_ptr<HotKeys> sharedPointer();

    // `display` empty means the DISPLAY of the environment.
    explicit HotKeys(QByteArray display = {}, QObject* parent = nullptr);
    ~HotKeys() override;

    bool registerHotKey(const QString& accelerator, std::function<void()> action) override;
    void unregisterHotKey(const QString& accelerator) override;

    // The id the next registration that reaches the X server will take.
    quint32 nextId() const { return nextId_; }

private:
    struct Connection;
    struct Held {
        quint32 id = 0;
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };

    bool connectDisplay();
    void readEvents();
    bool fire(quint32 id);
    void ungrab(const Held& held);

    QByteArray display_;
    std::unique_ptr<Connection> x_;
    bool triedToConnect_ = false;
    QSocketNotifier* notifier_ = nullptr;
    quint32 nextId_ = 1;
    QHash<QString, Held> held_;
    QHash<quint32, std::function<void()>> runs_;
};

} // namespace vetra
