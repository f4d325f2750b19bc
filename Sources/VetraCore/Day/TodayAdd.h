#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Reminders/RemindersRules.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QString>
#include <utility>

namespace vetra {

// A new event's title, start and length.
struct EventDraft {
    QString title;
    double start = 0;
    qint64 minutes = 0;
    double end() const { return start + minutes * 60000.0; }
    bool operator==(const EventDraft&) const = default;
};

// The pure rules of adding a to-do or an event from the panel, and of showing it at once.
namespace TodayAdd {

// Where a new to-do lands: today, or a later day (its local midnight).
struct Landing {
    bool today = true;
    double day = 0;
    static Landing onToday() { return {true, 0}; }
    static Landing laterOn(double day) { return {false, day}; }
    bool operator==(const Landing& o) const { return today == o.today && (today || day == o.day); }
};

const QList<int>& lengths();
inline constexpr int stepMin = 15;

std::optional<ReminderDraft> todo(const QString& text, double now, const LocalCal& cal);
Landing landing(const ReminderDraft& draft, double now, const LocalCal& cal);
DayItem item(const ReminderDraft& draft, const QString& id, const QString& list, double now, const LocalCal& cal);
QList<DayItem> insert(const DayItem& item, const QList<DayItem>& items);
QList<DayItem> shown(const QList<DayItem>& items, int cap, const std::optional<QString>& keep);
std::pair<double, double> bounds(double now, const LocalCal& cal);
double firstStart(double now, const LocalCal& cal);
double step(double start, int steps, double now, const LocalCal& cal);
std::optional<DayEvent> event(const EventDraft& draft, const QString& id, const QString& calendar);
QList<DayEvent> insert(const DayEvent& event, const QList<DayEvent>& events);

} // namespace TodayAdd

} // namespace vetra
