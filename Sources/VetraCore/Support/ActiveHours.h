#pragma once

#include <QString>

namespace vetra {

class LocalCal;

// A daily window "HH:MM-HH:MM" in local time, both ends inside. A window whose end comes
// before its start spans midnight: "22:00-02:00" holds 23:00 and 01:30. The check-ins, the
// time checks and the wellbeing nudges all keep to this one rule.
namespace ActiveHours {

struct HourMinute {
    qint64 h = 0;
    qint64 m = 0;
    bool operator==(const HourMinute&) const = default;
};

// "HH:MM" split at ":" (empty pieces dropped); each piece a decimal integer with an optional
// sign, anything else 0; a missing minute is 0.
HourMinute parseHHMM(const QString& text);

// The instant moved into the window: itself when inside, else the window's next start (the
// same day's start before it, the next day's after the end). The start piece is the text
// before the first "-", the end piece the text after it ("23:59" when there is none); values
// out of range roll over as the calendar does, so "24:00" ends at midnight. A date the
// calendar cannot form counts as instant 0.
double clamp(double t, const QString& hours, const LocalCal& cal);

// True when `clamp` leaves the instant where it is.
bool inside(const QString& hours, const LocalCal& cal, double t);

} // namespace ActiveHours

} // namespace vetra
