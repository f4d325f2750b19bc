#pragma once

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

struct CheckInPolicy {
    qint64 intervalMin = 120;
    QString activeHours;
    bool skipDuringFocus = true;
    qint64 snoozeMin = 30;

    static const CheckInPolicy& defaults(); // every 120 min, 09:00-21:00
    static const CheckInPolicy& desktop();  // every 120 min, 09:00-22:00: the one the app runs on
    bool operator==(const CheckInPolicy&) const = default;
};

struct FocusSession {
    QString start;
    QString end;
    bool operator==(const FocusSession&) const = default;
};

struct CheckInEntry {
    QString at;
    QString answer; // already trimmed
    QStringList tasksClaimed;
    std::optional<QString> mood;
    QString vetraReply;
    bool operator==(const CheckInEntry&) const = default;
};

struct CheckInState {
    QString nextAt;
    std::optional<QString> lastAt;
    bool operator==(const CheckInState&) const = default;
};

template <> struct JSONCodec<CheckInPolicy> {
    static JSONValue encode(const CheckInPolicy& p);
    static std::optional<CheckInPolicy> decode(const JSONValue& v);
};
template <> struct JSONCodec<FocusSession> {
    static JSONValue encode(const FocusSession& s);
    static std::optional<FocusSession> decode(const JSONValue& v);
};
template <> struct JSONCodec<CheckInEntry> {
    static JSONValue encode(const CheckInEntry& e);
    static std::optional<CheckInEntry> decode(const JSONValue& v);
};
template <> struct JSONCodec<CheckInState> {
    static JSONValue encode(const CheckInState& s);
    static std::optional<CheckInState> decode(const JSONValue& v);
};

// When the "what did you do?" prompt comes, and what a day of answers adds up to.
namespace CheckIn {

struct TaskRef {
    QString id;
    QString title;
    bool operator==(const TaskRef&) const = default;
};

struct Context {
    std::optional<QString> lastCheckInAt;
    std::optional<qint64> minutesSinceLastCheckIn;
    QList<TaskRef> openTasks;
    QStringList recentlyClaimedTaskIds;
    qint64 streak = 0;
    QString digest;
    bool operator==(const Context&) const = default;
};

double next(double now, const CheckInPolicy& policy, const QList<FocusSession>& focus,
            const std::optional<QString>& last, const LocalCal& cal);
double snooze(double now, const CheckInPolicy& policy);
double clampToActiveHours(double t, const QString& hours, const LocalCal& cal);
bool withinActiveHours(double t, const QString& hours, const LocalCal& cal);
double skipPastFocusSessions(double t, const QList<FocusSession>& sessions, const LocalCal& cal);
qint64 streak(const QList<CheckInEntry>& entries);
QString summarizeDay(const QList<CheckInEntry>& entries, const LocalCal& cal);
Context context(const QList<CheckInEntry>& entries, const QList<TaskRef>& tasks, double now, const LocalCal& cal);

} // namespace CheckIn

} // namespace vetra
