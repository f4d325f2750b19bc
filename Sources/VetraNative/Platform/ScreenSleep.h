#pragma once

#include <optional>
#include <QDBusConnection>
#include <QObject>

namespace vetra {

// When the screens go out: the system going to sleep and waking (logind's PrepareForSleep on
// the system bus) and the screen saver starting and stopping (its ActiveChanged on the session
// bus, which is also the lock screen). The app's one listener to those signals. A bare
// ScreenSleep says nothing; tests emit its signals by hand. Main thread only.
class ScreenSleep : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The process's one listener on the desktop's buses, made on first use.
    static ScreenSleep& desktop();

signals:
    // True before the system sleeps, false once it has woken.
    void sleeping(bool asleep);
    void saverActive(bool active);
};

// The signals from the buses given; an absent bus's signal is not heard.
class DBusScreenSleep final : public ScreenSleep {
    Q_OBJECT
public:
    DBusScreenSleep(std::optional<QDBusConnection> systemBus, std::optional<QDBusConnection> sessionBus,
                    QObject* parent = nullptr);

private slots:
    void prepareForSleep(bool asleep);
    void activeChanged(bool active);
};

} // namespace vetra
