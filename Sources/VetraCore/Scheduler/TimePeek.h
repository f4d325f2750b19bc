#pragma once

#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Scheduler/CheckIn.h"

#include <optional>
#include <QString>

namespace vetra {

enum class TimeCheckMode { off, hourly, every2h };

QString rawValue(TimeCheckMode mode);
std::optional<TimeCheckMode> parseTimeCheckMode(const QString& raw);

struct TimeCheckPolicy {
    TimeCheckMode mode = TimeCheckMode::hourly;
    QString activeHours = QStringLiteral("09:00-22:00");

    static TimeCheckPolicy defaults() { return {}; }
    // A stored mode and window tidied: unknown modes read as hourly, a window of the wrong
    // shape as "09:00-22:00".
    static TimeCheckPolicy clean(const std::optional<QString>& mode, const std::optional<QString>& activeHours);
    bool operator==(const TimeCheckPolicy&) const = default;
};

template <> struct JSONCodec<TimeCheckMode> : JSONTextEnumCodec<TimeCheckMode, rawValue, parseTimeCheckMode> {};
template <> struct JSONCodec<TimeCheckPolicy> {
    static JSONValue encode(const TimeCheckPolicy& p);
    static std::optional<TimeCheckPolicy> decode(const JSONValue& v);
};

struct TimePeekNext {
    QString title;
    double minutesUntil = 0; // negative for a task already overdue
    bool operator==(const TimePeekNext&) const = default;
};

// The short peek at the top of the hour: the time and what comes next.
namespace TimePeek {

struct Words {
    QString title;
    QString sub;
    bool operator==(const Words&) const = default;
};

std::optional<double> next(double now, const TimeCheckPolicy& policy, const QList<FocusSession>& focus,
                           const LocalCal& cal);
std::optional<TimePeekNext> resolveNext(double now, const QList<BusyBlock>& busy, const QList<PlanTask>& tasks,
                                        const LocalCal& cal);
Words format(double at, const std::optional<TimePeekNext>& next, const LocalCal& cal);
bool sameMinute(double a, double b);

} // namespace TimePeek

} // namespace vetra
