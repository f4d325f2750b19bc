#pragma once

// Every change of the time state: one user action (`reduce`), time passing (`fireDue`), the
// wall clock moving under armed alarms (`reanchorAlarms`), and when the next of these is due.

#include "VetraCore/Time/TimeState.h"

#include <optional>

namespace vetra {

struct TimeAction {
    enum class Kind {
        mode,
        focusPreset,
        timerSet,
        timerAdd,
        alarmAdd,
        alarmEdit,
        alarmToggle,
        alarmRemove,
        ringMore,
        alarmSnooze,
        focusStart,
        focusPause,
        focusReset,
        focusSkip,
        timerStart,
        timerPause,
        timerReset,
        stopwatchStart,
        stopwatchPause,
        stopwatchReset,
        stopwatchLap,
        ringStop,
        ringSnooze,
    };
    Kind kind = Kind::ringStop;
    TimeState::Mode mode = TimeState::Mode::focus;
    qint64 minutes = 0;
    FocusState::Phase phase = FocusState::Phase::focus;
    double ms = 0;
    QString id;
    std::optional<qint64> hour;
    std::optional<qint64> minute;
    std::optional<QString> label;
    std::optional<QList<qint64>> days;
    bool on = false;
    bool operator==(const TimeAction&) const = default;

    static TimeAction plain(Kind kind) { return TimeAction{kind}; }
    static TimeAction showMode(TimeState::Mode m);
    static TimeAction focusPreset(qint64 minutes, FocusState::Phase phase);
    static TimeAction timerSet(double ms);
    static TimeAction timerAdd(double ms);
    static TimeAction alarmAdd(qint64 hour, qint64 minute, const QString& label, const QList<qint64>& days);
    static TimeAction alarmEdit(const QString& id, std::optional<qint64> hour, std::optional<qint64> minute,
                                std::optional<QString> label, std::optional<QList<qint64>> days);
    static TimeAction alarmToggle(const QString& id, bool on);
    static TimeAction alarmRemove(const QString& id);
    static TimeAction ringMore(double ms);
    static TimeAction alarmSnooze(const QString& id);
    static const TimeAction dismiss; // ringStop
};

namespace TimeTool {

struct FireResult {
    TimeState state;
    QList<Fired> fired;
};

TimeState reduce(TimeState state, const TimeAction& action, double now, const LocalCal& cal);
FireResult fireDue(TimeState state, double now, const LocalCal& cal);
// The earliest moment at which fireDue has something to do; in the past when overdue.
std::optional<double> nextDeadline(const TimeState& state);
TimeState reanchorAlarms(TimeState state, double now, const LocalCal& cal);
std::optional<Alarm> nextAlarm(const TimeState& state);

} // namespace TimeTool

} // namespace vetra
