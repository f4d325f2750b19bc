#include "VetraNative/Setup/Services/SetupScheduler.h"

namespace vetra::SetupScheduler {
std::function<SetupTimeCheck()> timeCheck;
std::function<SetupTimeCheck(const SetupTimeCheck&)> setTimeCheck;
} // namespace vetra::SetupScheduler
