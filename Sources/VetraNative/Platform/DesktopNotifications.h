#pragma once

#include <functional>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QStringList>

namespace vetra {

// Notices to the user through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), with action buttons. Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Note {
        QString title;
        QString body;
        // Pairs of action key and button label; "default" is a click on the notice itself.
        QList<QPair<QString, QString>> actions;
        bool urgent = false;
    };

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    // On the session bus.
    explicit DesktopNotifications(QObject* parent) : DesktopNotifications(QDBusConnection::sessionBus(), parent) {}
    ~DesktopNotifications() override;

    // A notification service answers on the bus.
    bool available() const;
    // The notification server answers GetServerInformation within `timeoutMs`. Waits on the
    // bus: call it off the main thread.
    static bool serverAnswers(int timeoutMs, QDBusConnection bus = QDBusConnection::sessionBus());
    // Shows the notice without waiting for the service; `answered` runs with the action key
    // the user chose (at most once), `done` with whether a service took the notice.
    void post(const Note& note, std::function<void(const QString& action)> answered,
              std::function<void(bool taken)> done = {});

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    QDBusConnection bus_;
    QHash<uint, std::function<void(const QString&)>> waiting_;
};

} // namespace vetra
