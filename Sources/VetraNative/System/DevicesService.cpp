#include "VetraNative/System/DevicesService.h"

#include "VetraNative/Support/Uptime.h"
#include "VetraNative/Platform/UPower.h"

#include <QCoroTask>
#include <algorithm>
#include <utility>
#include <QPointer>

namespace vetra {

DevicesService::Deps DevicesService::forApp() {
    Deps d;
    d.power = UPowerSupply::desktop();
    d.bluetooth = BlueZBatteries::desktop();
    return d;
}

DevicesService::DevicesService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.uptime)
        deps_.uptime = &uptimeSeconds;
}

void DevicesService::refresh(Completion then) {
    if (then) then_ << std::move(then);
    if (reading_) return;
    reading_ = true;
    readAt_ = deps_.uptime();
    run();
}

void DevicesService::run() {
    QCoro::connect(
        [](std::shared_ptr<PowerSupply> power, std::shared_ptr<BluetoothBatteries> bluetooth)
            -> QCoro::Task<QList<DeviceBattery>> {
            QList<DeviceBattery> list;
            if (power) list = co_await power->devices();
            if (bluetooth) {
                const QList<DeviceBattery> more = co_await bluetooth->connected();
                for (const DeviceBattery& b : more) {
                    const bool known = std::any_of(list.cbegin(), list.cend(), [&](const DeviceBattery& d) {
                        return d.name.compare(b.name, Qt::CaseInsensitive) == 0;
                    });
                    if (!known) list << b;
                }
            }
            co_return list;
        }(deps_.power, deps_.bluetooth),
        this, [this](const QList<DeviceBattery>& list) {
            if (list != devices_) {
                devices_ = list;
                emit devicesChanged();
            }
            if (!loaded_) {
                loaded_ = true;
                emit loadedChanged();
            }
            reading_ = false;
            const QList<Completion> waiting = std::exchange(then_, {});
            for (const Completion& c : waiting) c(devices_);
        });
}

} // namespace vetra
