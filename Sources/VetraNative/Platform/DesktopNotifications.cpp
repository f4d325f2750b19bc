#include "VetraNative/Platform/DesktopNotifications.h"

#include "VetraNative/Platform/BusWait.h"
#include "VetraNative/Platform/DesktopEntryId.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace vetra {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(bus) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() = default;

bool DesktopNotifications::available() const {
    return bus_.isConnected() && bus_.interface() && bus_.interface()->isServiceRegistered(kService).value();
}

bool DesktopNotifications::serverAnswers(int timeoutMs, QDBusConnection bus) {
    if (!bus.isConnected()) return false;
    const QDBusMessage info = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("GetServerInformation"));
    return BusWait::reply(bus, info, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

void DesktopNotifications::post(const Note& note, std::function<void(const QString&)> answered,
                                std::function<void(bool)> done) {
    if (!bus_.isConnected()) {
        if (done) done(false);
        return;
    }
    QStringList actions;
    for (const auto& [key, label] : note.actions) actions << key << label;
    QVariantMap hints;
    // 2 is critical: the service keeps it up until it is answered.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(note.urgent ? 2 : 1));
    // The notice server takes the app's name and icon from its desktop entry.
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(desktopEntryId));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Pindle") << uint(0) << QString() << note.title << note.body << actions << hints
         << int(-1);
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(call, 3000), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this,
            [this, answered = std::move(answered), done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                const bool taken = reply.isValid() && !reply.isError();
                if (taken && answered) waiting_.insert(reply.value(), answered);
                if (done) done(taken);
            });
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    auto answer = waiting_.take(id);
    if (answer) answer(action);
}

void DesktopNotifications::closed(uint id, uint) { waiting_.remove(id); }

} // namespace vetra
