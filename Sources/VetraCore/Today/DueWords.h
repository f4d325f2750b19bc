#pragma once

// Short English words for a task's due moment (in 5 min, Today 3 pm, 2 days late), its repeat
// rule and its priority, with the tone the views colour by. Pure.

#include "VetraCore/Today/TaskParse.h"

namespace vetra::DueWords {

enum class Tone { late, soon, today, later };
QString rawValue(Tone tone);
std::optional<Tone> parseTone(const QString& raw);

struct Due {
    QString text;
    Tone tone = Tone::later;
    bool operator==(const Due&) const = default;
};

// floor(x + 0.5): halves go up, so -2.5 gives -2.
qint64 jsRound(double x);
QString clock(double ms, const LocalCal& cal);            // 3 pm, 3:05 pm
QString dateWords(double at, double now, const LocalCal& cal); // Mar 5, Mar 5 2027
// Calendar days from now's local date to at's local date (tomorrow is 1 in every zone).
qint64 dayDistance(double at, double now, const LocalCal& cal);
Due due(const TaskDue& due, double now, const LocalCal& cal);
QString repeatWords(const TaskRepeat& rule);
QString priorityWord(TaskPriority priority);

} // namespace vetra::DueWords
