#pragma once

#include <QString>

namespace vetra {

class SetupModel;

// The hourly time-check peek as the notch page edits it.
struct SetupTimeCheck {
    enum class Mode { off, hourly, every2h };
    Mode mode = Mode::hourly;
    QString activeHours = QStringLiteral("09:00-22:00");
    bool operator==(const SetupTimeCheck&) const = default;
};

// The time-check policy as the notch page sees it, over the run's scheduler that the setup
// model holds (`SetupModel::scheduler`). Without one (no day, or no run) the row shows the
// defaults and is disabled, and nothing is saved.
namespace SetupScheduler {
// The scheduler's saved policy; the defaults without a scheduler.
SetupTimeCheck timeCheck(const SetupModel& model);
// Saves `policy` and answers the policy really kept; `policy` as given without a scheduler.
SetupTimeCheck setTimeCheck(const SetupModel& model, const SetupTimeCheck& policy);
bool available(const SetupModel& model);
} // namespace SetupScheduler

} // namespace vetra
