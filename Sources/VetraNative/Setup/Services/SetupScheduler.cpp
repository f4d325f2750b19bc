#include "VetraNative/Setup/Services/SetupScheduler.h"

#include "VetraNative/Day/SchedulerService.h"
#include "VetraNative/Setup/SetupModel.h"

#include <utility>

namespace vetra::SetupScheduler {

namespace {

constexpr std::pair<SetupTimeCheck::Mode, TimeCheckMode> modes[] = {
    {SetupTimeCheck::Mode::off, TimeCheckMode::off},
    {SetupTimeCheck::Mode::hourly, TimeCheckMode::hourly},
    {SetupTimeCheck::Mode::every2h, TimeCheckMode::every2h}};

SetupTimeCheck shown(const TimeCheckPolicy& p) {
    SetupTimeCheck t;
    for (const auto& [row, mode] : modes)
        if (mode == p.mode) t.mode = row;
    t.activeHours = p.activeHours;
    return t;
}

} // namespace

SetupTimeCheck timeCheck(const SetupModel& model) {
    const SchedulerService* scheduler = model.scheduler.data();
    return scheduler ? shown(scheduler->policy()) : SetupTimeCheck{};
}

SetupTimeCheck setTimeCheck(const SetupModel& model, const SetupTimeCheck& policy) {
    SchedulerService* scheduler = model.scheduler.data();
    if (!scheduler) return policy;
    TimeCheckPolicy p;
    for (const auto& [row, mode] : modes)
        if (row == policy.mode) p.mode = mode;
    p.activeHours = policy.activeHours;
    return shown(scheduler->setPolicy(p));
}

bool available(const SetupModel& model) { return !model.scheduler.isNull(); }

} // namespace vetra::SetupScheduler
