#pragma once

#include <optional>
#include <QDBusConnection>
#include <QObject>

class QSocketNotifier;

namespace vetra {

// Tells when the wall clock's reading jumps: the time zone changed (timedated's
// PropertiesChanged naming "Timezone" on the system bus) or the system clock was set (a
// realtime timer that the kernel cancels when the clock is set). Main thread only.
class TimeChanges : public QObject {
    Q_OBJECT
public:
    // `systemBus`: where timedated speaks; absent, time-zone changes are not heard.
    // `clockSet`: whether to watch for the system clock being set.
    TimeChanges(std::optional<QDBusConnection> systemBus, bool clockSet, QObject* parent = nullptr);
    ~TimeChanges() override;

    // The process's one watch, over the system bus unless the run is headless or off screen.
    static TimeChanges& shared();

signals:
    void changed();

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void armClockWatch();
    void clockFired();

    int clockFd_ = -1;
    QSocketNotifier* clockNotifier_ = nullptr;
};

} // namespace vetra
