#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraCore/System/Devices.h"

#include <functional>
#include <QCoroTask>
#include <QList>
#include <QVariantMap>

namespace vetra {

// The machine's power supplies as the features see them: the internal battery as one
// power-source description (the keys `PowerReading::parse` reads), and the batteries of
// attached devices (mice, keyboards, headsets) that are not power supplies. Main thread.
class PowerSupply {
public:
    virtual ~PowerSupply() = default;
    // Reads the battery and starts listening; later calls do nothing.
    virtual void start() = 0;
    // The battery's description; empty while there is no battery or nothing was read yet.
    virtual QVariantMap battery() const = 0;
    // Runs once after each turn of the event loop in which the battery changed, however many
    // of its properties changed in that turn.
    virtual Subscription onBatteryChanged(std::function<void()> listener) = 0;
    // Attached devices that report a battery, each with its one level in `main`.
    virtual QCoro::Task<QList<DeviceBattery>> devices() = 0;
};

// Connected Bluetooth devices with a battery level (BlueZ's Battery1). Main thread.
class BluetoothBatteries {
public:
    virtual ~BluetoothBatteries() = default;
    virtual QCoro::Task<QList<DeviceBattery>> connected() = 0;
};

// The energy profile of the machine: whether it saves power or is held back by heat.
class EnergyProfile {
public:
    virtual ~EnergyProfile() = default;
    virtual void start() = 0;
    // The power-saver profile is on, or performance is degraded (heat, lap detection).
    virtual bool lowPower() const = 0;
    virtual Subscription onChanged(std::function<void()> listener) = 0;
};

} // namespace vetra
