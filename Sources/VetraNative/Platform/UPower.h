#pragma once

#include "VetraNative/Platform/PowerSupply.h"

#include "VetraCore/Support/ListenerList.h"

#include <memory>
#include <QDBusConnection>
#include <QObject>
#include <QTimer>

class QDBusMessage;

namespace vetra {

// UPower on the system bus: the display device (the battery as the desktop shows it) with
// the daemon's OnBattery, and its device list. UPower sends one PropertiesChanged per
// property, so changes are gathered and told once per turn of the event loop.
class UPowerSupply final : public QObject, public PowerSupply {
    Q_OBJECT
public:
    explicit UPowerSupply(QDBusConnection bus, QObject* parent = nullptr);
    // The process's one UPower client, on the system bus (on none in a headless run, where
    // nothing is read). Made on first use.
    static std::shared_ptr<UPowerSupply> desktop();

    void start() override;
    QVariantMap battery() const override { return battery_; }
    Subscription onBatteryChanged(std::function<void()> listener) override { return listeners_.add(std::move(listener)); }
    QCoro::Task<QList<DeviceBattery>> devices() override;

    // UPower's device properties as a power-source description (empty unless it is a
    // present battery). `onBattery` is the daemon's OnBattery.
    static QVariantMap describe(const QVariantMap& device, bool onBattery);
    // A peripheral's battery from its properties; absent for power supplies, the line
    // power, devices without a battery and the display device.
    static std::optional<DeviceBattery> peripheral(const QVariantMap& device);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void readAll();
    void publish();

    QDBusConnection bus_;
    bool started_ = false;
    QVariantMap display_;
    bool onBattery_ = false;
    QVariantMap battery_;
    QTimer gather_;
    ListenerList<> listeners_;
};

// BlueZ on the system bus: every connected org.bluez.Device1 that also has Battery1.
class BlueZBatteries final : public BluetoothBatteries {
public:
    explicit BlueZBatteries(QDBusConnection bus) : bus_(std::move(bus)) {}
    // The process's one BlueZ client, on the system bus (on none in a headless run).
    static std::shared_ptr<BlueZBatteries> desktop();
    QCoro::Task<QList<DeviceBattery>> connected() override;
    // The device of one managed object's interfaces, or nothing.
    static std::optional<DeviceBattery> fromInterfaces(const QMap<QString, QVariantMap>& interfaces);

private:
    QDBusConnection bus_;
};

// power-profiles-daemon on the system bus: ActiveProfile "power-saver", or a non-empty
// PerformanceDegraded, means save energy.
class PowerProfiles final : public QObject, public EnergyProfile {
    Q_OBJECT
public:
    explicit PowerProfiles(QDBusConnection bus, QObject* parent = nullptr);
    // The process's one power-profiles client, on the system bus. Made on first use.
    static PowerProfiles& desktop();
    void start() override;
    bool lowPower() const override { return low_; }
    Subscription onChanged(std::function<void()> listener) override { return listeners_.add(std::move(listener)); }

    static bool lowFrom(const QString& activeProfile, const QString& degraded);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void apply();

    QDBusConnection bus_;
    bool started_ = false;
    QString profile_;
    QString degraded_;
    bool low_ = false;
    ListenerList<> listeners_;
};

} // namespace vetra
