#include "VetraNative/Platform/SniTrayWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace vetra {

SniTrayWatch::SniTrayWatch(QDBusConnection bus, QObject* parent) : TrayHostWatch(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    names_ = new QDBusServiceWatcher(service, bus_,
                                     QDBusServiceWatcher::WatchForRegistration |
                                         QDBusServiceWatcher::WatchForUnregistration,
                                     this);
    connect(names_, &QDBusServiceWatcher::serviceRegistered, this, [this] { ask(); });
    connect(names_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        ++asked_;
        set(false);
    });
    bus_.connect(QString(), path, service, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(hostRegistered()));
    ask();
}

void SniTrayWatch::hostRegistered() { ask(); }

void SniTrayWatch::ask() {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << service << QStringLiteral("IsStatusNotifierHostRegistered");
    // Only the newest question counts: an older answer may describe a watcher that left.
    const int ticket = ++asked_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 3000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, ticket](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (ticket != asked_) return;
        QDBusPendingReply<QDBusVariant> reply = *w;
        set(!reply.isError() && reply.value().variant().toBool());
    });
}

void SniTrayWatch::set(bool present) {
    if (present == present_) return;
    present_ = present;
    emit changed();
}

} // namespace vetra
