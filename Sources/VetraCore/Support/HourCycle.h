#pragma once

// The one hour format every view writes times in: the user's 12- or 24-hour preference,
// taken from their locale when the app starts. Until it is set, times read in 12 hours
// ("2:07 pm"), so texts do not change with the machine a test runs on. Any thread.
#include <QString>

#include <functional>

namespace vetra::HourCycle {

bool use24();
void setUse24(bool use24);
// Reads the preference on a worker of its own ("app.pindle.hours"; the locale's hour
// pattern costs ICU a few milliseconds to load) and returns at once: the next `use24` or
// `setUse24`, on any thread but that worker, waits for the read first. While a read is
// pending another is not begun. Needs the application, for the worker's loop.
void readSoon(std::function<bool()> read);
// Waits for a pending read and ends its worker (nothing when none is pending).
void settle();
// A wall-clock time in that format: "14:07" or "2:07 pm", "09:05" or "9:05 am".
QString clock(qint64 hour, qint64 minute);

} // namespace vetra::HourCycle
