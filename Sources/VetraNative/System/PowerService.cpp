#include "VetraNative/System/PowerService.h"

#include "VetraNative/Platform/PowerSupply.h"

namespace vetra {

PowerService::PowerService(std::shared_ptr<PowerSupply> supply, QObject* parent)
    : QObject(parent), supply_(std::move(supply)) {}

void PowerService::start() {
    if (started_ || !supply_) return;
    started_ = true;
    changes_ = supply_->onBatteryChanged([this] { read(); });
    supply_->start();
    read();
}

void PowerService::read() {
    const auto next = PowerReading::parse(supply_->battery());
    // A description that is not a battery keeps the last reading.
    if (!next || next == reading_) return;
    const std::optional<PowerReading> previous = reading_;
    const QList<PowerEvent> events = PowerRules::events(previous, *next);
    reading_ = next;
    emit readingChanged();
    for (const PowerEvent& e : events) emit powerEvent(e, *next);
}

} // namespace vetra
