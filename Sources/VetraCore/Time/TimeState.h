#pragma once

// The whole state of the focus cycle, the countdown timer, the stopwatch and the alarms, in
// one value, with the rules every operation on it shares and the tolerant reading of
// "time.json". Pure: instants are milliseconds since 1970 passed in, never read.

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

struct FocusState {
    enum class Phase { focus, break_ };
    Phase phase = Phase::focus;
    qint64 focusMin = 25;
    qint64 breakMin = 5;
    std::optional<double> endsAt; // present exactly while the phase runs
    double leftMs = 25 * 60000.0; // while paused or not started; stale while running
    qint64 sessions = 0;          // focus sessions completed on `day`
    QString day;                  // "2026-12-18"
    bool operator==(const FocusState&) const = default;
};

struct TimerState {
    double durationMs = 300000;
    std::optional<double> endsAt;
    double leftMs = 300000;
    bool operator==(const TimerState&) const = default;
};

struct StopwatchState {
    std::optional<double> startedAt; // present exactly while running
    double baseMs = 0;
    QList<double> laps; // cumulative elapsed time at each lap, oldest first
    bool operator==(const StopwatchState&) const = default;
};

struct Alarm {
    QString id;
    qint64 hour = 7;
    qint64 minute = 0;
    QString label;
    bool on = true;
    QList<qint64> days; // 0 = Sunday .. 6 = Saturday; empty rings once
    std::optional<double> nextAt;
    std::optional<double> snoozeAt;
    bool operator==(const Alarm&) const = default;
};

// One thing that went off.
struct Fired {
    enum class Kind { focus, break_, timer, alarm };
    Kind kind = Kind::timer;
    double at = 0; // when it was due, not when it was noticed
    bool late = false;
    std::optional<QString> alarmId;
    std::optional<QString> label;
    std::optional<qint64> sessions;
    bool operator==(const Fired&) const = default;
};

// The one item shown as ringing until it is answered or given up.
struct Ringing {
    using Kind = Fired::Kind;
    Kind kind = Kind::timer;
    double at = 0; // when it started ringing
    std::optional<QString> alarmId;
    std::optional<QString> label;
    bool operator==(const Ringing&) const = default;
};

struct TimeState {
    enum class Mode { focus, timer, stopwatch, alarm };
    Mode mode = Mode::focus;
    FocusState focus;
    TimerState timer;
    StopwatchState stopwatch;
    QList<Alarm> alarms;
    std::optional<Ringing> ringing;
    bool operator==(const TimeState&) const = default;
};

QString rawValue(TimeState::Mode mode);
std::optional<TimeState::Mode> parseTimeMode(const QString& raw);
QString rawValue(FocusState::Phase phase);
QString rawValue(Fired::Kind kind);
std::optional<Fired::Kind> parseFiredKind(const QString& raw);

namespace TimeTool {

inline constexpr double minute = 60000;
inline constexpr double timerMinMs = 5000;
inline constexpr double timerMaxMs = 36000000;
inline constexpr qint64 focusMin = 5;
inline constexpr qint64 focusMax = 180;
inline constexpr qsizetype maxLaps = 99;
inline constexpr qsizetype maxAlarms = 12;
inline constexpr double snoozeMs = 540000;
inline constexpr double ringGiveUpMs = 300000;
inline constexpr double lateMs = 60000;
inline constexpr double missedAlarmMaxMs = 43200000;
inline constexpr qint64 focusPresets[] = {25, 50, 90};
inline constexpr qsizetype labelMax = 40;

// floor(x + 0.5).
double roundHalfUp(double x);

TimeState defaultState(double now, const LocalCal& cal);
// The file's bytes; absent or not JSON gives the default state.
TimeState load(const std::optional<QByteArray>& data, double now, const LocalCal& cal);
// The tolerant reader of a stored state: every field falls back to its default or bound.
TimeState sanitize(const std::optional<JSONValue>& raw, double now, const LocalCal& cal);
// A typed state through its encoding and back, in the system's current zone.
TimeState sanitize(const std::optional<TimeState>& state, double now);

JSONValue encode(const TimeState& state);
JSONValue encode(const Fired& fired);
// The compact bytes the engine writes.
QByteArray fileBytes(const TimeState& state);

QString localDay(double ms, const LocalCal& cal);
double nextAlarmAt(qint64 hour, qint64 minute, const QList<qint64>& days, double now, const LocalCal& cal);
QList<qint64> cleanDays(const QList<qint64>& days);
QList<Alarm> sortAlarms(QList<Alarm> alarms);
QString newAlarmId(double now, const QList<Alarm>& alarms);
FocusState fresh(FocusState focus, FocusState::Phase phase);
qint64 focusClamp(qint64 minutes);
qint64 focusStepped(qint64 minutes, qint64 step);
qint64 breakFor(qint64 focusMinutes);
double phaseMs(const FocusState& focus);
double focusLeft(const FocusState& focus, double now);
double timerLeft(const TimerState& timer, double now);
double stopwatchElapsed(const StopwatchState& stopwatch, double now);
bool focusRunning(const TimeState& state);
bool anyRunning(const TimeState& state);

} // namespace TimeTool

} // namespace vetra
