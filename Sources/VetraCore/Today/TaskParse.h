#pragma once

// One English task phrase ("call mum tomorrow at 6 #family !!") into its title, due moment,
// repeat rule, tags and priority, and the repeat arithmetic of tasks. Pure; the calendar
// steps go through the given LocalCal so results follow its zone.

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

enum class TaskPriority { high, med, low };
QString rawValue(TaskPriority p);
std::optional<TaskPriority> parseTaskPriority(const QString& raw);

struct TaskRepeat {
    enum class Every { week, month, day, weekday };
    Every every = Every::day;
    int value = 0; // the weekday (0 = Sunday) of `week`, the date of `month`
    bool operator==(const TaskRepeat&) const = default;

    static TaskRepeat week(int day) { return {Every::week, day}; }
    static TaskRepeat month(int date) { return {Every::month, date}; }
    static TaskRepeat daily() { return {Every::day, 0}; }
    static TaskRepeat weekdays() { return {Every::weekday, 0}; }
};

template <> struct JSONCodec<TaskRepeat> {
    static JSONValue encode(const TaskRepeat& r);
    static std::optional<TaskRepeat> decode(const JSONValue& v);
};

struct TaskDue {
    double at = 0;
    bool time = false; // a clock time; else `at` is the local start of a whole day
    bool operator==(const TaskDue&) const = default;
};

struct TaskToken {
    enum class Kind { date, time, repeat, tag, priority };
    Kind kind = Kind::date;
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
    bool operator==(const TaskToken&) const = default;
};

struct ParsedTask {
    QString title;
    std::optional<TaskDue> due;
    std::optional<TaskRepeat> repeat;
    QStringList tags;
    std::optional<TaskPriority> priority;
    QList<TaskToken> tokens;
    bool operator==(const ParsedTask&) const = default;

    static ParsedTask literal(const QString& text) { return ParsedTask{text}; }
};

namespace TaskParse {

inline constexpr qsizetype maxPhrase = 240;

ParsedTask parse(const QString& text, double now, const LocalCal& cal);
TaskDue nextDue(const TaskDue& due, const TaskRepeat& rule, double now, const LocalCal& cal);
TaskDue firstOf(const TaskRepeat& rule, double now, const LocalCal& cal);
std::optional<int> clockHour(int h, const std::optional<QString>& word);
std::optional<TaskPriority> priorityWord(const QString& word);

} // namespace TaskParse

} // namespace vetra
