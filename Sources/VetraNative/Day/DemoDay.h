#pragma once

#include "VetraCore/Reminders/RemindersRules.h"

namespace vetra {

// A fixed sample of the desktop's to-dos, for the previews that draw reminders without reading them.
namespace DemoDay {
RemindersView reminders(double now);
RemindersView reminders(double now, const LocalCal& cal);
} // namespace DemoDay

} // namespace vetra
