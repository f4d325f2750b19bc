#pragma once

#include "VetraCore/Day/DayRules.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

struct PlanPreferences {
    QString dayStart;     // "HH:MM"
    QString dayEnd;       // "HH:MM"
    qint64 focusBlockMin = 50;
    qint64 breakMin = 10;
    QString lunch;        // "HH:MM-HH:MM"
    std::optional<QString> deepWorkWindow;

    // The one preference set the app plans with.
    static const PlanPreferences& desktop();
    bool operator==(const PlanPreferences&) const = default;
};

struct ScheduleBlock {
    QString start; // JSDate::iso
    QString end;
    QString taskId; // the task's id, or "lunch", "break", "check_in"
    QString reason;
    std::optional<QString> due;
    std::optional<bool> flagged; // set by reflow: the pushed block risks its due time

    bool isWork() const;
    bool operator==(const ScheduleBlock&) const = default;
};

struct PlanInput {
    QString date; // "YYYY-MM-DD"
    QList<PlanTask> tasks;
    QList<BusyBlock> busy;
    PlanPreferences prefs = PlanPreferences::desktop();
    std::optional<qint64> checkInIntervalMin; // absent: 120
};

template <> struct JSONCodec<PlanPreferences> {
    static JSONValue encode(const PlanPreferences& p);
    static std::optional<PlanPreferences> decode(const JSONValue& v);
};
template <> struct JSONCodec<ScheduleBlock> {
    static JSONValue encode(const ScheduleBlock& b);
    static std::optional<ScheduleBlock> decode(const JSONValue& v);
};

// A day's open tasks and busy time laid out as focus blocks, breaks, lunch and check-ins;
// the same input always gives the same plan. Times that cannot be read are not-a-number and
// take part in no test.
namespace Planner {

inline constexpr int maxPasses = 2000;

QList<ScheduleBlock> plan(const PlanInput& input, const LocalCal& cal);
// Pushes the block in progress and everything after it to start now, marking blocks that
// now end after their due time.
QList<ScheduleBlock> reflow(const QList<ScheduleBlock>& blocks, double now, const LocalCal& cal);
QString planSentence(const QList<ScheduleBlock>& blocks, const LocalCal& cal);
double toDate(const QString& date, const QString& time, const LocalCal& cal);
std::pair<double, double> parseRange(const QString& date, const QString& range, const LocalCal& cal);

} // namespace Planner

} // namespace vetra
