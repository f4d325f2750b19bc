#include "VetraCore/Time/TimeState.h"

#include "VetraCore/Support/EnumText.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace timeStateDetail {

constexpr EnumRow<TimeState::Mode> kTimeModes[] = {{TimeState::Mode::focus, "focus"},
                                                   {TimeState::Mode::timer, "timer"},
                                                   {TimeState::Mode::stopwatch, "stopwatch"},
                                                   {TimeState::Mode::alarm, "alarm"}};
constexpr EnumRow<Fired::Kind> kFiredKinds[] = {{Fired::Kind::focus, "focus"},
                                                {Fired::Kind::break_, "break"},
                                                {Fired::Kind::timer, "timer"},
                                                {Fired::Kind::alarm, "alarm"}};

// A JSON number that is not a boolean and is finite.
std::optional<double> finiteNumber(const std::optional<JSONValue>& v) {
    if (!v) return std::nullopt;
    const auto n = v->number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::optional<double> positiveInstant(const std::optional<JSONValue>& v) {
    const auto n = finiteNumber(v);
    if (!n || *n <= 0) return std::nullopt;
    return n;
}

template <class T> T clampTo(T x, T lo, T hi) { return std::max(lo, std::min(hi, x)); }

qint64 roundedInt(double x) {
    const double r = TimeTool::roundHalfUp(x);
    // Far beyond every bound used here; keeps the conversion defined.
    return static_cast<qint64>(clampTo(r, -1e15, 1e15));
}

qint64 roundedIntOr(const std::optional<JSONValue>& v, qint64 fallback) {
    const auto n = finiteNumber(v);
    return n ? roundedInt(*n) : fallback;
}

double roundedOr(const std::optional<JSONValue>& v, double fallback) {
    const auto n = finiteNumber(v);
    return n ? TimeTool::roundHalfUp(*n) : fallback;
}

JSONValue member(const JSONValue& object, const char* key) {
    if (const auto v = object[QString::fromLatin1(key)]) return *v;
    return JSONValue();
}

// A member object, or an empty one when missing or of another kind.
JSONValue objectOrEmpty(const JSONValue& object, const char* key) {
    const auto v = object[QString::fromLatin1(key)];
    if (v && v->kind() == JSONValue::Kind::Object) return *v;
    return JSONValue(JSONObject());
}

std::optional<JSONValue> field(const JSONValue& object, const char* key) {
    return object[QString::fromLatin1(key)];
}

JSONArray numbers(const QList<double>& values) {
    JSONArray out;
    out.reserve(values.size());
    for (double v : values) out.append(v);
    return out;
}

JSONArray integers(const QList<qint64>& values) {
    JSONArray out;
    out.reserve(values.size());
    for (qint64 v : values) out.append(v);
    return out;
}

} // namespace timeStateDetail

using namespace timeStateDetail;

QString rawValue(TimeState::Mode mode) { return QString::fromLatin1(enumText(kTimeModes, mode)); }
std::optional<TimeState::Mode> parseTimeMode(const QString& raw) {
    return enumFromText(kTimeModes, raw.toStdString());
}
QString rawValue(FocusState::Phase phase) {
    return phase == FocusState::Phase::break_ ? QStringLiteral("break") : QStringLiteral("focus");
}
QString rawValue(Fired::Kind kind) { return QString::fromLatin1(enumText(kFiredKinds, kind)); }
std::optional<Fired::Kind> parseFiredKind(const QString& raw) { return enumFromText(kFiredKinds, raw.toStdString()); }

namespace TimeTool {

double roundHalfUp(double x) { return std::floor(x + 0.5); }

TimeState defaultState(double now, const LocalCal& cal) {
    TimeState s;
    s.focus.day = localDay(now, cal);
    return s;
}

TimeState load(const std::optional<QByteArray>& data, double now, const LocalCal& cal) {
    if (!data) return defaultState(now, cal);
    const auto parsed = JSONValue::parse(*data);
    if (!parsed) return defaultState(now, cal);
    return sanitize(parsed, now, cal);
}

TimeState sanitize(const std::optional<JSONValue>& raw, double now, const LocalCal& cal) {
    TimeState s = defaultState(now, cal);
    if (!raw || raw->kind() != JSONValue::Kind::Object) return s;
    const JSONValue& o = *raw;

    if (const auto m = field(o, "mode"); m && m->string())
        s.mode = parseTimeMode(*m->string()).value_or(TimeState::Mode::focus);

    const JSONValue f = objectOrEmpty(o, "focus");
    FocusState& focus = s.focus;
    focus.focusMin = focusClamp(roundedIntOr(field(f, "focusMin"), 25));
    focus.breakMin =
        clampTo<qint64>(roundedIntOr(field(f, "breakMin"), breakFor(focus.focusMin)), 1, 60);
    focus.phase = member(f, "phase").string() == QStringLiteral("break") ? FocusState::Phase::break_
                                                                       : FocusState::Phase::focus;
    focus.endsAt = positiveInstant(field(f, "endsAt"));
    const double phase = phaseMs(focus);
    focus.leftMs = clampTo(roundedOr(field(f, "leftMs"), phase), 0.0, phase);
    focus.sessions = clampTo<qint64>(roundedIntOr(field(f, "sessions"), 0), 0, 99);
    if (const auto day = member(f, "day").string()) focus.day = *day;

    const JSONValue t = objectOrEmpty(o, "timer");
    TimerState& timer = s.timer;
    timer.durationMs =
        clampTo(roundedOr(field(t, "durationMs"), 300000.0), timerMinMs, timerMaxMs);
    timer.endsAt = positiveInstant(field(t, "endsAt"));
    timer.leftMs =
        clampTo(roundedOr(field(t, "leftMs"), timer.durationMs), 0.0, timer.durationMs);

    const JSONValue w = objectOrEmpty(o, "stopwatch");
    StopwatchState& sw = s.stopwatch;
    const JSONValue laps = member(w, "laps");
    for (const auto& lap : laps.items()) {
        const auto n = lap.number();
        if (n && std::isfinite(*n) && *n >= 0) sw.laps.append(*n);
    }
    if (sw.laps.size() > maxLaps) sw.laps = sw.laps.mid(sw.laps.size() - maxLaps);
    if (const auto started = positiveInstant(field(w, "startedAt"))) sw.startedAt = std::min(*started, now);
    sw.baseMs = clampTo(roundedOr(field(w, "baseMs"), 0.0), 0.0, 3600000000.0);

    const JSONValue alarmList = member(o, "alarms");
    const JSONArray& alarms = alarmList.items();
    for (qsizetype i = 0; i < std::min<qsizetype>(alarms.size(), maxAlarms); ++i) {
        const JSONValue& a = alarms[i];
        if (a.kind() != JSONValue::Kind::Object) continue;
        const auto id = member(a, "id").string();
        if (!id || id->isEmpty()) continue;
        Alarm alarm;
        alarm.id = *id;
        alarm.hour = clampTo<qint64>(roundedIntOr(field(a, "hour"), 7), 0, 23);
        alarm.minute = clampTo<qint64>(roundedIntOr(field(a, "minute"), 0), 0, 59);
        const JSONValue days = member(a, "days");
        for (const auto& d : days.items()) {
            const auto n = d.number();
            if (!n || !std::isfinite(*n) || std::floor(*n) != *n || *n < 0 || *n > 6) continue;
            const auto day = static_cast<qint64>(*n);
            if (!alarm.days.contains(day)) alarm.days.append(day);
        }
        alarm.on = member(a, "on").boolValue().value_or(true);
        alarm.label = member(a, "label").string().value_or(QString()).left(labelMax);
        if (alarm.on)
            alarm.nextAt = positiveInstant(field(a, "nextAt"))
                               .value_or(nextAlarmAt(alarm.hour, alarm.minute, alarm.days, now, cal));
        alarm.snoozeAt = positiveInstant(field(a, "snoozeAt"));
        s.alarms.append(alarm);
    }

    if (const auto r = field(o, "ringing"); r && r->kind() == JSONValue::Kind::Object) {
        const auto at = member(*r, "at").number();
        const auto kindText = member(*r, "kind").string();
        const auto kind = kindText ? parseFiredKind(*kindText) : std::nullopt;
        if (at && kind) s.ringing = Ringing{*kind, *at, member(*r, "alarmId").string(), member(*r, "label").string()};
    }
    return s;
}

TimeState sanitize(const std::optional<TimeState>& state, double now) {
    const LocalCal cal = LocalCal::current();
    if (!state) return defaultState(now, cal);
    const JSONValue json = encode(*state);
    if (!json.isFinite()) return defaultState(now, cal);
    return sanitize(JSONValue::parse(*json.write()), now, cal);
}

JSONValue encode(const TimeState& state) {
    JSONObject focus{{QStringLiteral("phase"), rawValue(state.focus.phase)},
                     {QStringLiteral("focusMin"), state.focus.focusMin},
                     {QStringLiteral("breakMin"), state.focus.breakMin},
                     {QStringLiteral("leftMs"), state.focus.leftMs},
                     {QStringLiteral("sessions"), state.focus.sessions},
                     {QStringLiteral("day"), state.focus.day}};
    if (state.focus.endsAt) focus.insert(QStringLiteral("endsAt"), *state.focus.endsAt);
    JSONObject timer{{QStringLiteral("durationMs"), state.timer.durationMs},
                     {QStringLiteral("leftMs"), state.timer.leftMs}};
    if (state.timer.endsAt) timer.insert(QStringLiteral("endsAt"), *state.timer.endsAt);
    JSONObject stopwatch{{QStringLiteral("baseMs"), state.stopwatch.baseMs},
                         {QStringLiteral("laps"), numbers(state.stopwatch.laps)}};
    if (state.stopwatch.startedAt) stopwatch.insert(QStringLiteral("startedAt"), *state.stopwatch.startedAt);
    JSONArray alarms;
    for (const Alarm& a : state.alarms) {
        JSONObject row{{QStringLiteral("id"), a.id},       {QStringLiteral("hour"), a.hour},
                       {QStringLiteral("minute"), a.minute}, {QStringLiteral("label"), a.label},
                       {QStringLiteral("on"), a.on},         {QStringLiteral("days"), integers(a.days)}};
        if (a.nextAt) row.insert(QStringLiteral("nextAt"), *a.nextAt);
        if (a.snoozeAt) row.insert(QStringLiteral("snoozeAt"), *a.snoozeAt);
        alarms.append(JSONValue(std::move(row)));
    }
    JSONObject top{{QStringLiteral("mode"), rawValue(state.mode)},
                   {QStringLiteral("focus"), JSONValue(std::move(focus))},
                   {QStringLiteral("timer"), JSONValue(std::move(timer))},
                   {QStringLiteral("stopwatch"), JSONValue(std::move(stopwatch))},
                   {QStringLiteral("alarms"), JSONValue(std::move(alarms))}};
    if (state.ringing) {
        JSONObject r{{QStringLiteral("kind"), rawValue(state.ringing->kind)}, {QStringLiteral("at"), state.ringing->at}};
        if (state.ringing->alarmId) r.insert(QStringLiteral("alarmId"), *state.ringing->alarmId);
        if (state.ringing->label) r.insert(QStringLiteral("label"), *state.ringing->label);
        top.insert(QStringLiteral("ringing"), JSONValue(std::move(r)));
    }
    return JSONValue(std::move(top));
}

JSONValue encode(const Fired& fired) {
    JSONObject o{{QStringLiteral("kind"), rawValue(fired.kind)},
                 {QStringLiteral("at"), fired.at},
                 {QStringLiteral("late"), fired.late}};
    if (fired.alarmId) o.insert(QStringLiteral("alarmId"), *fired.alarmId);
    if (fired.label) o.insert(QStringLiteral("label"), *fired.label);
    if (fired.sessions) o.insert(QStringLiteral("sessions"), *fired.sessions);
    return JSONValue(std::move(o));
}

QByteArray fileBytes(const TimeState& state) { return encode(state).write().value_or(QByteArray()); }

QString localDay(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return QString::asprintf("%04lld-%02lld-%02lld", p.year, p.month + 1, p.day);
}

double nextAlarmAt(qint64 hour, qint64 minute, const QList<qint64>& days, double now, const LocalCal& cal) {
    const auto p = cal.parts(now);
    for (qint64 k = 0; k <= 7; ++k) {
        // make() counts months from 0 and carries a day past the month's end into the next.
        const double candidate = cal.make(p.year, p.month, p.day + k, hour, minute, 0);
        if (candidate <= now) continue;
        if (!days.isEmpty() && !days.contains(cal.parts(candidate).weekday)) continue;
        return candidate;
    }
    return now + 86400000;
}

QList<qint64> cleanDays(const QList<qint64>& days) {
    QList<qint64> out;
    for (qint64 d : days)
        if (d >= 0 && d <= 6 && !out.contains(d)) out.append(d);
    std::sort(out.begin(), out.end());
    return out;
}

QList<Alarm> sortAlarms(QList<Alarm> alarms) {
    std::stable_sort(alarms.begin(), alarms.end(),
                     [](const Alarm& a, const Alarm& b) { return a.hour * 60 + a.minute < b.hour * 60 + b.minute; });
    return alarms;
}

QString newAlarmId(double now, const QList<Alarm>& alarms) {
    auto n = static_cast<qint64>(std::trunc(now));
    for (;;) {
        const QString id = QStringLiteral("a") + QString::number(n, 36);
        if (std::none_of(alarms.begin(), alarms.end(), [&](const Alarm& a) { return a.id == id; })) return id;
        ++n;
    }
}

FocusState fresh(FocusState focus, FocusState::Phase phase) {
    focus.phase = phase;
    focus.endsAt.reset();
    focus.leftMs = phaseMs(focus);
    return focus;
}

qint64 focusClamp(qint64 minutes) { return clampTo<qint64>(minutes, focusMin, focusMax); }

qint64 focusStepped(qint64 minutes, qint64 step) {
    if (step == 0) return focusClamp(minutes);
    const qint64 snapped = step < 0 ? (minutes + 4) / 5 * 5 : minutes / 5 * 5;
    return focusClamp(snapped + step * 5);
}

qint64 breakFor(qint64 focusMinutes) { return focusMinutes < 50 ? 5 : 10; }

double phaseMs(const FocusState& focus) {
    return static_cast<double>(focus.phase == FocusState::Phase::break_ ? focus.breakMin : focus.focusMin) * minute;
}

double focusLeft(const FocusState& focus, double now) {
    return focus.endsAt ? std::max(*focus.endsAt - now, 0.0) : focus.leftMs;
}

double timerLeft(const TimerState& timer, double now) {
    return timer.endsAt ? std::max(*timer.endsAt - now, 0.0) : timer.leftMs;
}

double stopwatchElapsed(const StopwatchState& stopwatch, double now) {
    return stopwatch.baseMs + (stopwatch.startedAt ? std::max(now - *stopwatch.startedAt, 0.0) : 0.0);
}

bool focusRunning(const TimeState& state) { return state.focus.endsAt.has_value(); }

bool anyRunning(const TimeState& state) {
    return state.focus.endsAt || state.timer.endsAt || state.stopwatch.startedAt;
}

} // namespace TimeTool

} // namespace vetra
