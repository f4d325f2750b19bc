#pragma once

#include "VetraCore/Support/ListenerList.h"
#include "VetraNative/Platform/DesktopFocus.h"
#include "VetraNative/Platform/PowerSupply.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

namespace vetra::test {

// A power supply whose battery and devices the test sets; device reads finish on the next
// turn of the event loop, and count how often they ran.
class FakePowerSupply : public PowerSupply {
public:
    void start() override { ++starts; }
    QVariantMap battery() const override { return description; }
    Subscription onBatteryChanged(std::function<void()> l) override { return listeners.add(std::move(l)); }
    QCoro::Task<QList<DeviceBattery>> devices() override {
        ++deviceReads;
        QTimer t;
        t.setSingleShot(true);
        t.start(0);
        co_await t;
        co_return peripherals;
    }
    void setBattery(int percent, bool onAC, bool charging = false) {
        description = {{QStringLiteral("Type"), QStringLiteral("InternalBattery")},
                       {QStringLiteral("Current Capacity"), percent},
                       {QStringLiteral("Max Capacity"), 100},
                       {QStringLiteral("Is Charging"), charging},
                       {QStringLiteral("Power Source State"),
                        onAC ? QStringLiteral("AC Power") : QStringLiteral("Battery Power")}};
        listeners.call();
    }

    QVariantMap description;
    QList<DeviceBattery> peripherals;
    ListenerList<> listeners;
    int starts = 0;
    int deviceReads = 0;
};

class FakeBluetooth : public BluetoothBatteries {
public:
    QCoro::Task<QList<DeviceBattery>> connected() override { co_return list; }
    QList<DeviceBattery> list;
};

class FakeDesktopFocus : public DesktopFocus {
public:
    QCoro::Task<Reading> read() override {
        ++reads;
        co_return reading;
    }
    Reading reading;
    int reads = 0;
};

} // namespace vetra::test
