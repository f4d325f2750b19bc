#include "VetraCore/Time/TimeReducer.h"

#include "VetraCore/Time/TimeWords.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace timeReducerDetail {

template <class T> T clampBetween(T x, T lo, T hi) { return std::max(lo, std::min(hi, x)); }

void rollDay(TimeState& s, double now, const LocalCal& cal) {
    const QString today = TimeTool::localDay(now, cal);
    if (s.focus.day == today) return;
    s.focus.sessions = 0;
    s.focus.day = today;
}

QString cleanLabel(const QString& label) { return label.trimmed().left(TimeTool::labelMax); }

bool ringingIs(const TimeState& s, Fired::Kind kind) { return s.ringing && s.ringing->kind == kind; }

bool ringingAlarm(const TimeState& s, const QString& id) { return s.ringing && s.ringing->alarmId == id; }

void snoozeAll(TimeState& s, const QString& id, double at) {
    for (Alarm& a : s.alarms)
        if (a.id == id) a.snoozeAt = at;
}

bool hasAlarm(const TimeState& s, const QString& id) {
    return std::any_of(s.alarms.begin(), s.alarms.end(), [&](const Alarm& a) { return a.id == id; });
}

} // namespace timeReducerDetail

using namespace timeReducerDetail;

TimeAction TimeAction::showMode(TimeState::Mode m) {
    TimeAction a{Kind::mode};
    a.mode = m;
    return a;
}
TimeAction TimeAction::focusPreset(qint64 minutes, FocusState::Phase phase) {
    TimeAction a{Kind::focusPreset};
    a.minutes = minutes;
    a.phase = phase;
    return a;
}
TimeAction TimeAction::timerSet(double ms) {
    TimeAction a{Kind::timerSet};
    a.ms = ms;
    return a;
}
TimeAction TimeAction::timerAdd(double ms) {
    TimeAction a{Kind::timerAdd};
    a.ms = ms;
    return a;
}
TimeAction TimeAction::alarmAdd(qint64 hour, qint64 minute, const QString& label, const QList<qint64>& days) {
    TimeAction a{Kind::alarmAdd};
    a.hour = hour;
    a.minute = minute;
    a.label = label;
    a.days = days;
    return a;
}
TimeAction TimeAction::alarmEdit(const QString& id, std::optional<qint64> hour, std::optional<qint64> minute,
                                 std::optional<QString> label, std::optional<QList<qint64>> days) {
    TimeAction a{Kind::alarmEdit};
    a.id = id;
    a.hour = hour;
    a.minute = minute;
    a.label = std::move(label);
    a.days = std::move(days);
    return a;
}
TimeAction TimeAction::alarmToggle(const QString& id, bool on) {
    TimeAction a{Kind::alarmToggle};
    a.id = id;
    a.on = on;
    return a;
}
TimeAction TimeAction::alarmRemove(const QString& id) {
    TimeAction a{Kind::alarmRemove};
    a.id = id;
    return a;
}
TimeAction TimeAction::ringMore(double ms) {
    TimeAction a{Kind::ringMore};
    a.ms = ms;
    return a;
}
TimeAction TimeAction::alarmSnooze(const QString& id) {
    TimeAction a{Kind::alarmSnooze};
    a.id = id;
    return a;
}
const TimeAction TimeAction::dismiss = TimeAction{TimeAction::Kind::ringStop};

namespace TimeTool {

TimeState reduce(TimeState s, const TimeAction& action, double now, const LocalCal& cal) {
    rollDay(s, now, cal);
    using K = TimeAction::Kind;
    FocusState& focus = s.focus;
    TimerState& timer = s.timer;
    StopwatchState& sw = s.stopwatch;
    switch (action.kind) {
    case K::mode:
        s.mode = action.mode;
        break;
    case K::focusPreset:
        if (action.phase == FocusState::Phase::focus) {
            focus.focusMin = focusClamp(action.minutes);
            focus.breakMin = breakFor(focus.focusMin);
        } else {
            focus.breakMin = clampBetween<qint64>(action.minutes, 1, 60);
        }
        focus = fresh(focus, action.phase);
        break;
    case K::focusStart: {
        if (focus.endsAt) break;
        const double run = focus.leftMs > 0 ? focus.leftMs : phaseMs(focus);
        focus.endsAt = now + run;
        focus.leftMs = run;
        if (ringingIs(s, Fired::Kind::focus) || ringingIs(s, Fired::Kind::break_)) s.ringing.reset();
        break;
    }
    case K::focusPause:
        if (!focus.endsAt) break;
        focus.leftMs = std::max(*focus.endsAt - now, 0.0);
        focus.endsAt.reset();
        break;
    case K::focusReset:
        focus = fresh(focus, focus.phase);
        break;
    case K::focusSkip:
        focus = fresh(focus, focus.phase == FocusState::Phase::focus ? FocusState::Phase::break_
                                                                     : FocusState::Phase::focus);
        break;
    case K::timerSet: {
        if (timer.endsAt) break;
        const double d = std::isfinite(action.ms) ? roundHalfUp(action.ms) : timer.durationMs;
        timer.durationMs = clampBetween(d, timerMinMs, timerMaxMs);
        timer.leftMs = timer.durationMs;
        timer.endsAt.reset();
        break;
    }
    case K::timerAdd: {
        const double d =
            std::isfinite(action.ms) ? clampBetween(roundHalfUp(action.ms), -timerMaxMs, timerMaxMs) : 60000.0;
        if (timer.endsAt) {
            const double left = clampBetween((*timer.endsAt - now) + d, 1000.0, timerMaxMs);
            timer.endsAt = now + left;
            timer.durationMs = clampBetween(std::max(timer.durationMs + d, left), timerMinMs, timerMaxMs);
        } else if (timer.leftMs > 0 && timer.leftMs < timer.durationMs) {
            timer.leftMs = clampBetween(timer.leftMs + d, 1000.0, timerMaxMs);
            timer.durationMs = clampBetween(std::max(timer.durationMs + d, timer.leftMs), timerMinMs, timerMaxMs);
        } else {
            timer.durationMs = clampBetween(timer.durationMs + d, timerMinMs, timerMaxMs);
            timer.leftMs = timer.durationMs;
            timer.endsAt.reset();
        }
        break;
    }
    case K::timerStart: {
        if (timer.endsAt) break;
        const double run = timer.leftMs > 0 ? timer.leftMs : timer.durationMs;
        timer.endsAt = now + run;
        timer.leftMs = run;
        if (ringingIs(s, Fired::Kind::timer)) s.ringing.reset();
        break;
    }
    case K::timerPause:
        if (!timer.endsAt) break;
        timer.leftMs = std::max(*timer.endsAt - now, 0.0);
        timer.endsAt.reset();
        break;
    case K::timerReset:
        timer.endsAt.reset();
        timer.leftMs = timer.durationMs;
        if (ringingIs(s, Fired::Kind::timer)) s.ringing.reset();
        break;
    case K::stopwatchStart:
        if (!sw.startedAt) sw.startedAt = now;
        break;
    case K::stopwatchPause:
        if (!sw.startedAt) break;
        sw.baseMs += std::max(now - *sw.startedAt, 0.0);
        sw.startedAt.reset();
        break;
    case K::stopwatchReset:
        if (sw.startedAt) break;
        sw.baseMs = 0;
        sw.laps.clear();
        break;
    case K::stopwatchLap:
        if (!sw.startedAt) break;
        sw.laps.append(sw.baseMs + std::max(now - *sw.startedAt, 0.0));
        if (sw.laps.size() > maxLaps) sw.laps = sw.laps.mid(sw.laps.size() - maxLaps);
        break;
    case K::alarmAdd: {
        if (s.alarms.size() >= maxAlarms) break;
        Alarm a;
        a.id = newAlarmId(now, s.alarms);
        a.hour = clampBetween<qint64>(action.hour.value_or(7), 0, 23);
        a.minute = clampBetween<qint64>(action.minute.value_or(0), 0, 59);
        a.days = cleanDays(action.days.value_or(QList<qint64>()));
        a.label = cleanLabel(action.label.value_or(QString()));
        a.on = true;
        a.nextAt = nextAlarmAt(a.hour, a.minute, a.days, now, cal);
        s.alarms.append(a);
        s.alarms = sortAlarms(s.alarms);
        break;
    }
    case K::alarmEdit: {
        if (!hasAlarm(s, action.id)) break;
        for (Alarm& a : s.alarms) {
            if (a.id != action.id) continue;
            if (action.hour) a.hour = clampBetween<qint64>(*action.hour, 0, 23);
            if (action.minute) a.minute = clampBetween<qint64>(*action.minute, 0, 59);
            if (action.label) a.label = cleanLabel(*action.label);
            if (action.days) a.days = cleanDays(*action.days);
            a.on = true;
            a.snoozeAt.reset();
            a.nextAt = nextAlarmAt(a.hour, a.minute, a.days, now, cal);
        }
        s.alarms = sortAlarms(s.alarms);
        break;
    }
    case K::alarmToggle:
        for (Alarm& a : s.alarms) {
            if (a.id != action.id) continue;
            a.on = action.on;
            if (action.on) {
                a.nextAt = nextAlarmAt(a.hour, a.minute, a.days, now, cal);
            } else {
                a.nextAt.reset();
                a.snoozeAt.reset();
            }
        }
        break;
    case K::alarmRemove:
        s.alarms.removeIf([&](const Alarm& a) { return a.id == action.id; });
        if (ringingAlarm(s, action.id)) s.ringing.reset();
        break;
    case K::alarmSnooze:
        if (!hasAlarm(s, action.id)) break;
        if (ringingAlarm(s, action.id)) s.ringing.reset();
        snoozeAll(s, action.id, now + snoozeMs);
        break;
    case K::ringStop:
        s.ringing.reset();
        break;
    case K::ringSnooze: {
        const auto rang = s.ringing;
        s.ringing.reset();
        if (rang && rang->kind == Fired::Kind::alarm && rang->alarmId) snoozeAll(s, *rang->alarmId, now + snoozeMs);
        break;
    }
    case K::ringMore: {
        if (!s.ringing) break;
        const Ringing rang = *s.ringing;
        s.ringing.reset();
        const double m = clampBetween(action.ms, 1000.0, timerMaxMs);
        switch (rang.kind) {
        case Fired::Kind::timer:
            timer.endsAt = now + m;
            timer.leftMs = m;
            timer.durationMs = std::max(m, timer.durationMs);
            break;
        case Fired::Kind::alarm:
            if (rang.alarmId) snoozeAll(s, *rang.alarmId, now + m);
            break;
        case Fired::Kind::focus:
            focus.phase = FocusState::Phase::focus;
            focus.sessions = std::max<qint64>(focus.sessions - 1, 0);
            focus.endsAt = now + m;
            focus.leftMs = m;
            break;
        case Fired::Kind::break_:
            focus.phase = FocusState::Phase::break_;
            focus.endsAt = now + m;
            focus.leftMs = m;
            break;
        }
        break;
    }
    }
    return s;
}

FireResult fireDue(TimeState s, double now, const LocalCal& cal) {
    rollDay(s, now, cal);
    QList<Fired> fired;
    FocusState& focus = s.focus;
    if (focus.endsAt && now >= *focus.endsAt) {
        const double at = *focus.endsAt;
        const bool late = now - at > lateMs;
        if (focus.phase == FocusState::Phase::focus) {
            const qint64 c = localDay(at, cal) == focus.day ? std::min<qint64>(focus.sessions + 1, 99) : focus.sessions;
            Fired f{Fired::Kind::focus, at, late};
            f.sessions = c;
            fired.append(f);
            focus.phase = FocusState::Phase::break_;
            focus.leftMs = static_cast<double>(focus.breakMin) * minute;
            focus.sessions = c;
        } else {
            fired.append(Fired{Fired::Kind::break_, at, late});
            focus.phase = FocusState::Phase::focus;
            focus.leftMs = static_cast<double>(focus.focusMin) * minute;
        }
        focus.endsAt.reset();
    }
    if (s.timer.endsAt && now >= *s.timer.endsAt) {
        const double at = *s.timer.endsAt;
        fired.append(Fired{Fired::Kind::timer, at, now - at > lateMs});
        s.timer.endsAt.reset();
        s.timer.leftMs = s.timer.durationMs;
    }
    for (Alarm& a : s.alarms) {
        const QString label = a.label.isEmpty() ? alarmClock(a.hour, a.minute) : a.label;
        if (a.snoozeAt && now >= *a.snoozeAt) {
            fired.append(Fired{Fired::Kind::alarm, *a.snoozeAt, now - *a.snoozeAt > lateMs, a.id, label});
            a.snoozeAt.reset();
        }
        if (a.on && a.nextAt && now >= *a.nextAt) {
            if (now - *a.nextAt <= missedAlarmMaxMs)
                fired.append(Fired{Fired::Kind::alarm, *a.nextAt, now - *a.nextAt > lateMs, a.id, label});
            if (a.days.isEmpty()) {
                a.on = false;
                a.nextAt.reset();
            } else {
                a.nextAt = nextAlarmAt(a.hour, a.minute, a.days, now, cal);
            }
        }
    }
    const auto rings = std::find_if(fired.rbegin(), fired.rend(), [](const Fired& f) { return !f.late; });
    if (rings != fired.rend()) {
        s.ringing = Ringing{rings->kind, now, rings->alarmId, rings->label};
    } else if (s.ringing && s.ringing->at <= now - ringGiveUpMs) {
        s.ringing.reset();
    }
    return {std::move(s), std::move(fired)};
}

std::optional<double> nextDeadline(const TimeState& s) {
    std::optional<double> best;
    const auto offer = [&](std::optional<double> at) {
        if (at && (!best || *at < *best)) best = at;
    };
    offer(s.focus.endsAt);
    offer(s.timer.endsAt);
    for (const Alarm& a : s.alarms) {
        if (a.on) offer(a.nextAt);
        offer(a.snoozeAt);
    }
    if (s.ringing) offer(s.ringing->at + ringGiveUpMs);
    return best;
}

TimeState reanchorAlarms(TimeState s, double now, const LocalCal& cal) {
    for (Alarm& a : s.alarms)
        if (a.on && a.nextAt && *a.nextAt > now) a.nextAt = nextAlarmAt(a.hour, a.minute, a.days, now, cal);
    return s;
}

std::optional<Alarm> nextAlarm(const TimeState& s) {
    std::optional<Alarm> best;
    double bestAt = 0;
    for (const Alarm& a : s.alarms) {
        std::optional<double> due = a.snoozeAt;
        if (!due && a.on) due = a.nextAt;
        if (!due) continue;
        if (!best || *due < bestAt) {
            best = a;
            bestAt = *due;
        }
    }
    return best;
}

} // namespace TimeTool

} // namespace vetra
