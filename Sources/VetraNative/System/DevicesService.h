#pragma once

#include "VetraCore/System/Devices.h"

#include <functional>
#include <limits>
#include <memory>
#include <QList>
#include <QObject>

namespace vetra {

class BluetoothBatteries;
class PowerSupply;

// The batteries of attached devices: UPower's peripherals, then BlueZ's connected devices
// UPower does not list (matched by name). Read on demand; one read at a time, callers that
// ask meanwhile are served by it. Main thread.
class DevicesService : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QList<DeviceBattery>&)>;
    struct Deps {
        std::shared_ptr<PowerSupply> power;
        std::shared_ptr<BluetoothBatteries> bluetooth;
        // Seconds of a monotonic clock (when reads started).
        std::function<double()> uptime;
    };

    // The app's reads UPower's and BlueZ's (`forApp`); without either, no devices.
    static Deps forApp();
    explicit DevicesService(Deps deps, QObject* parent = nullptr);

    const QList<DeviceBattery>& devices() const { return devices_; }
    bool loaded() const { return loaded_; }
    bool reading() const { return reading_; }
    double readAt() const { return readAt_; }
    double uptime() const { return deps_.uptime(); }
    // Starts a read unless one runs; `then` runs on the main thread when it is done.
    void refresh(Completion then = {});

signals:
    void devicesChanged();
    void loadedChanged();

private:
    void run();

    Deps deps_;
    QList<DeviceBattery> devices_;
    bool loaded_ = false;
    bool reading_ = false;
    QList<Completion> then_;
    double readAt_ = -std::numeric_limits<double>::infinity();
};

} // namespace vetra
