#pragma once

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace vetra::test {

// GeoClue's place on the bus, played by a stand-in that says no to every call, never answers,
// or hands out one fix: a client from the manager, which takes its settings, starts and tells
// of its location twice (as GeoClue does: once in its Location property, once in a
// LocationUpdated signal). The private bus plays the system bus GeoClue lives on
// (its address is the session bus's too, DBUS_SYSTEM_BUS_ADDRESS).
class GeoClueStandIn : public QDBusVirtualObject {
public:
    enum class Mode { deny, silent, fix };
    explicit GeoClueStandIn(Mode mode) : mode_(mode) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        ++calls;
        if (mode_ == Mode::deny)
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                     QStringLiteral("Location is off")));
        if (mode_ == Mode::fix) answer(message, connection);
        // Silent: the call is taken and never answered.
        return true;
    }
    std::atomic<int> calls = 0;
    // Touched on the stand-in's thread only, read once it has answered.
    QStringList settings;
    static inline const QString client = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
    static inline const QString location = QStringLiteral("/org/freedesktop/GeoClue2/Client/1/Location/1");

private:
    void answer(const QDBusMessage& m, const QDBusConnection& bus) {
        const QString member = m.member();
        if (m.path().endsWith(QStringLiteral("/Manager")) && member == QLatin1String("GetClient")) {
            bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(client))));
            return;
        }
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Set")) {
            settings << m.arguments().value(1).toString();
            bus.send(m.createReply());
            return;
        }
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            const QString name = m.arguments().value(1).toString();
            QVariant value;
            // What it can tell: the exact place (GeoClue's level 8).
            if (name == QLatin1String("AvailableAccuracyLevel")) value = QVariant::fromValue(uint(8));
            if (m.path() == client && name == QLatin1String("Location")) value = QVariant::fromValue(QDBusObjectPath(location));
            if (m.path() == location && name == QLatin1String("Latitude")) value = 52.52;
            if (m.path() == location && name == QLatin1String("Longitude")) value = 13.405;
            if (m.path() == location && name == QLatin1String("Accuracy")) value = 5000.0;
            if (!value.isValid()) {
                bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name));
                return;
            }
            bus.send(m.createReply(QVariant::fromValue(QDBusVariant(value))));
            return;
        }
        if (m.path() == client && member == QLatin1String("Start")) {
            bus.send(m.createReply());
            QDBusMessage moved = QDBusMessage::createSignal(client, QStringLiteral("org.freedesktop.GeoClue2.Client"),
                                                            QStringLiteral("LocationUpdated"));
            moved.setArguments({QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))),
                                QVariant::fromValue(QDBusObjectPath(location))});
            bus.send(moved);
            return;
        }
        bus.send(m.createReply());
    }
    Mode mode_;
};

// The stand-in answers on a thread of its own, as the real service in its own process would:
// the location's thread waits on some of its calls, also while the test's thread is busy.
struct GeoClueBus {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("geoclue"));
    GeoClueStandIn standIn;
    QThread thread;
    explicit GeoClueBus(GeoClueStandIn::Mode mode) : standIn(mode) {
        standIn.moveToThread(&thread);
        thread.start();
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.GeoClue2")));
        EXPECT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/GeoClue2"), &standIn,
                                              QDBusConnection::SubPath));
    }
    ~GeoClueBus() {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/GeoClue2"), QDBusConnection::UnregisterTree);
        bus.unregisterService(QStringLiteral("org.freedesktop.GeoClue2"));
        QDBusConnection::disconnectFromBus(QStringLiteral("geoclue"));
        thread.quit();
        thread.wait();
    }
};

} // namespace vetra::test
