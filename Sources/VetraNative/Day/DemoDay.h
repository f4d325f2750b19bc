#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Reminders/RemindersRules.h"

namespace vetra {

// Fixed samples of the desktop's to-dos and of a day's meetings, for the previews that draw a
// tile without reading anything.
namespace DemoDay {
RemindersView reminders(double now);
RemindersView reminders(double now, const LocalCal& cal);
// Three meetings from the next quarter hour on: a review soon with a Meet link, a lunch, a
// kickoff later in the afternoon.
QList<DayEvent> meetings(double now);
} // namespace DemoDay

} // namespace vetra
