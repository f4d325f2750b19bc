#include "VetraNative/Platform/ScreenSleep.h"

namespace vetra {

ScreenSleep& ScreenSleep::desktop() {
    static ScreenSleep* one = new DBusScreenSleep(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
    return *one;
}

DBusScreenSleep::DBusScreenSleep(std::optional<QDBusConnection> systemBus, std::optional<QDBusConnection> sessionBus,
                                 QObject* parent)
    : ScreenSleep(parent) {
    if (systemBus)
        systemBus->connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                           SLOT(prepareForSleep(bool)));
    // Any sender: GNOME, KDE and the freedesktop screen savers each own the name differently.
    if (sessionBus)
        sessionBus->connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
                            QStringLiteral("ActiveChanged"), this, SLOT(activeChanged(bool)));
}

void DBusScreenSleep::prepareForSleep(bool asleep) { emit sleeping(asleep); }

void DBusScreenSleep::activeChanged(bool active) { emit saverActive(active); }

} // namespace vetra
