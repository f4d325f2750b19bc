#pragma once

// The user's own task records, kept as the raw JSON objects they were read as (keys of other
// writers survive every operation), and the pure operations over them.

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Today/DueWords.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

class TodayTask {
public:
    enum class State { new_, queued, done, gone };

    TodayTask() = default;
    explicit TodayTask(JSONObject raw) : raw_(std::move(raw)) {}
    const JSONObject& raw() const { return raw_; }
    bool operator==(const TodayTask& other) const { return JSONValue(raw_) == JSONValue(other.raw_); }

    QString id() const { return text("id"); }
    void setId(const QString& v) { put("id", v); }
    QString title() const { return text("title"); }
    void setTitle(const QString& v) { put("title", v); }
    QString source() const { return text("source"); }
    QString note() const { return text("note"); }
    std::optional<State> state() const;
    void setState(std::optional<State> s);
    QString stateWord() const { return text("state"); }
    std::optional<QString> updatedAt() const { return optText("updatedAt"); }
    void setUpdatedAt(const std::optional<QString>& v);
    std::optional<double> order() const;
    void setOrder(std::optional<double> v);
    std::optional<QString> dueAt() const { return optText("dueAt"); }
    void setDueAt(const std::optional<QString>& v);
    std::optional<bool> allDay() const;
    void setAllDay(std::optional<bool> v);
    std::optional<TaskRepeat> repeat() const;
    void setRepeat(const std::optional<TaskRepeat>& v);
    QStringList tags() const;
    void setTags(const QStringList& v);
    std::optional<TaskPriority> priority() const;
    void setPriority(std::optional<TaskPriority> v);
    std::optional<QString> doneAt() const { return optText("doneAt"); }
    void setDoneAt(const std::optional<QString>& v);
    bool read() const;
    void setRead(bool v) { put("read", v); }

    bool isOpen() const;
    // This record with every key of `other` written over it.
    TodayTask spread(const TodayTask& other) const;

private:
    QString text(const char* key) const { return optText(key).value_or(QString()); }
    std::optional<QString> optText(const char* key) const;
    void put(const char* key, JSONValue v);
    void drop(const char* key);

    JSONObject raw_;
};

namespace TaskModel {

struct Completion {
    TodayTask next;
    TodayTask before;
    std::optional<TaskDue> rolled;
    bool operator==(const Completion&) const = default;
};

struct Merge {
    QList<TodayTask> tasks;
    bool write = false;   // the stored copy lacks something only in memory
    bool changed = false; // memory must take something over from the stored copy
};

struct Voice {
    QList<TodayTask> tasks;
    bool changed = false;
};

struct Restored {
    QList<TodayTask> tasks;
    qsizetype dropped = 0;
    bool stamped = false;
};

struct Line {
    QString text;
    bool late = false;
    bool operator==(const Line&) const = default;
};

struct Sub {
    QString text;
    std::optional<DueWords::Tone> tone;
    bool operator==(const Sub&) const = default;
};

struct Empty {
    QString title;
    QString sub;
    bool operator==(const Empty&) const = default;
};

inline constexpr qsizetype maxTitle = 120;

bool isUuid(const QString& text);
std::optional<TaskDue> dueOf(const TodayTask& task);
QList<TodayTask> openTasks(const QList<TodayTask>& tasks);
QList<TodayTask> doneTasks(const QList<TodayTask>& tasks);
qsizetype openCount(const QList<TodayTask>& tasks);
TodayTask createTask(const ParsedTask& parsed, const QString& raw, const QList<TodayTask>& tasks, const QString& id,
                     double now);
Completion completeTask(const TodayTask& task, double now, const LocalCal& cal);
TodayTask reopenTask(TodayTask task, double now);
TodayTask restoreTask(TodayTask task, double now);
std::optional<TodayTask> moveTask(const QList<TodayTask>& tasks, const QString& id, qsizetype to, double now);
QList<TodayTask> upsert(QList<TodayTask> tasks, const TodayTask& task);
// Stored records without an id string are given one by `newId` (never dropped, so the next
// write keeps them); without `newId` they are dropped.
Merge mergeTasks(const QList<TodayTask>& mine, const QList<TodayTask>& stored,
                 const std::function<QString()>& newId = {});
Voice readVoiceTasks(const QList<TodayTask>& tasks, double now, const LocalCal& cal);
Restored restore(const QList<TodayTask>& tasks, double now, const std::function<QString()>& newId,
                 const std::function<bool(const TodayTask&)>& leaked);
Line summaryLine(const QList<TodayTask>& tasks, double now, const LocalCal& cal);
QString tokenLine(const ParsedTask& parsed, double now, const LocalCal& cal);
Sub subLine(const TodayTask& task, double now, const LocalCal& cal);
QString describe(const TodayTask& task, double now, const LocalCal& cal);
TodayTask renamed(TodayTask task, const QString& text, double now, const LocalCal& cal);
Empty emptyState(qsizetype doneCount, double now);

QList<TodayTask> fromJSON(const JSONValue& list);
JSONValue toJSON(const QList<TodayTask>& tasks);

} // namespace TaskModel

} // namespace vetra
