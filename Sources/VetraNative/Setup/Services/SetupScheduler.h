#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vetra {

// The hourly time-check peek as the notch page edits it.
struct SetupTimeCheck {
    enum class Mode { off, hourly, every2h };
    Mode mode = Mode::hourly;
    QString activeHours = QStringLiteral("09:00-22:00");
    bool operator==(const SetupTimeCheck&) const = default;
};

namespace SetupScheduler {

// The saved time-check policy, and saving one (answering the policy really kept). Both empty
// while the scheduler is not in this build: the row then shows the defaults and is disabled.
extern std::function<SetupTimeCheck()> timeCheck;
extern std::function<SetupTimeCheck(const SetupTimeCheck&)> setTimeCheck;
inline bool available() { return bool(setTimeCheck); }

} // namespace SetupScheduler
} // namespace vetra
