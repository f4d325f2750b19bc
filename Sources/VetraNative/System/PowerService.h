#pragma once

#include "VetraCore/System/Power.h"
#include "VetraCore/Support/Subscription.h"

#include <memory>
#include <optional>
#include <QObject>

namespace vetra {

class PowerSupply;

// The machine's battery reading and its events (plugged, unplugged, a low mark crossed).
// The reading follows the power supply's change notices; a machine without a battery never
// gets one. Main thread.
class PowerService : public QObject {
    Q_OBJECT
public:
    // The app's is over UPower on the system bus (`UPowerSupply::desktop()`, no bus when
    // headless); without a supply there is never a reading.
    explicit PowerService(std::shared_ptr<PowerSupply> supply, QObject* parent = nullptr);

    const std::optional<PowerReading>& reading() const { return reading_; }
    // Reads now and follows every change; later calls do nothing.
    void start();

signals:
    void readingChanged();
    // Once per event, after `reading` holds the new value.
    void powerEvent(const PowerEvent& event, const PowerReading& reading);

private:
    void read();

    std::shared_ptr<PowerSupply> supply_;
    std::optional<PowerReading> reading_;
    Subscription changes_;
    bool started_ = false;
};

} // namespace vetra
