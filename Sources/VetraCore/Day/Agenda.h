#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QSet>
#include <QString>
#include <utility>
#include <variant>

namespace vetra {

// The rules that turn the day's events into what the panel and the notch show: days of rows
// with free gaps inside working hours, the next meeting heads-up and the texts of times and
// places. Pure: `now` and a LocalCal are passed in.
namespace Agenda {

inline constexpr int workStartHour = 9;
inline constexpr int workEndHour = 20;
inline constexpr int minGapMin = 30;
// Heads-up leads before a meeting, in minutes, in this order.
const QList<int>& nudgeMins();
// The largest of nudgeMins().
int headsUpMin();

enum class EventState { past, now, next, later };
QString rawValue(EventState state);
std::optional<EventState> parseEventState(const QString& raw);

struct EventRow {
    DayEvent event;
    EventState state = EventState::later;
    bool operator==(const EventRow&) const = default;
};
struct FreeRow {
    double start = 0;
    double end = 0;
    qint64 minutes = 0;
    bool operator==(const FreeRow&) const = default;
};
using Row = std::variant<EventRow, FreeRow>;

struct Day {
    double date = 0; // the local midnight that starts the day
    QString label;
    bool isToday = false;
    QList<DayEvent> allDay;
    QList<Row> rows;
    qint64 earlier = 0; // timed events of the day that have already ended
    bool operator==(const Day&) const = default;
};

struct Span {
    double start = 0;
    double end = 0;
    bool operator==(const Span&) const = default;
};

struct HeadsUp {
    DayEvent event;
    double at = 0;
    int lead = 0;
    bool operator==(const HeadsUp&) const = default;
};

QList<Day> build(const QList<DayEvent>& events, double now, int days, const LocalCal& cal);
QList<Span> freeGaps(const QList<DayEvent>& events, double dayMs, double from, int minGapMin, const LocalCal& cal);
QList<Span> mergeBusy(const QList<Span>& spans);
double atHour(double dayMs, int hour, const LocalCal& cal);
QString dayLabel(double day, double today, const LocalCal& cal);
std::optional<double> nextChange(const QList<Day>& days, double now, const LocalCal& cal);
std::optional<HeadsUp> nextHeadsUp(const QList<DayEvent>& events, double now, const QSet<QString>& announced,
                                   const QList<int>& leads);
QString nudgeKey(const DayEvent& event, int lead);

QString durationLabel(qint64 minutes);
QString untilLabel(double start, double now, const LocalCal& cal);
QString nudgeWords(double start, double now, const LocalCal& cal);
QString whenWords(const DayEvent& event, EventState state, double now, const LocalCal& cal);
QString place(const DayEvent& event);
bool blocksTime(const DayEvent& event);

} // namespace Agenda

} // namespace vetra
