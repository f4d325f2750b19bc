#pragma once

#include "VetraNative/Platform/TrayHostWatch.h"

#include <QDBusConnection>

class QDBusServiceWatcher;

namespace vetra {

// StatusNotifierItem trays: present while org.kde.StatusNotifierWatcher is on the session
// bus and says a host is registered with it. The name is followed through
// QDBusServiceWatcher, hosts through the watcher's StatusNotifierHostRegistered signal.
// Qt decides once per process, when the first tray icon is made, whether it speaks this
// protocol, so the icon must not be made before this watch says yes.
class SniTrayWatch : public TrayHostWatch {
    Q_OBJECT
public:
    explicit SniTrayWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    bool present() const override { return present_; }

    static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString path = QStringLiteral("/StatusNotifierWatcher");

private slots:
    void hostRegistered();

private:
    void ask();
    void set(bool present);

    QDBusConnection bus_;
    QDBusServiceWatcher* names_ = nullptr;
    bool present_ = false;
    int asked_ = 0;
};

} // namespace vetra
