#include "VetraCore/Scheduler/TimePeek.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"

#include <cmath>

namespace vetra {

namespace {
constexpr EnumRow<TimeCheckMode> kModes[] = {
    {TimeCheckMode::off, "off"}, {TimeCheckMode::hourly, "hourly"}, {TimeCheckMode::every2h, "every2h"}};
} // namespace

QString rawValue(TimeCheckMode mode) { return rawText(kModes, mode); }

std::optional<TimeCheckMode> parseTimeCheckMode(const QString& raw) { return parseText(kModes, raw); }

TimeCheckPolicy TimeCheckPolicy::clean(const std::optional<QString>& mode, const std::optional<QString>& activeHours) {
    static const JSRe hoursRe(QStringLiteral("^\\d{2}:\\d{2}-\\d{2}:\\d{2}$"));
    TimeCheckPolicy p;
    if (mode == QStringLiteral("off"))
        p.mode = TimeCheckMode::off;
    else if (mode == QStringLiteral("every2h"))
        p.mode = TimeCheckMode::every2h;
    p.activeHours = activeHours && hoursRe.test(*activeHours) ? *activeHours : QStringLiteral("09:00-22:00");
    return p;
}

JSONValue JSONCodec<TimeCheckPolicy>::encode(const TimeCheckPolicy& p) {
    return JSONObjectBuilder().set("mode", p.mode).set("activeHours", p.activeHours).build();
}

std::optional<TimeCheckPolicy> JSONCodec<TimeCheckPolicy>::decode(const JSONValue& v) {
    JSONFields in(v);
    TimeCheckPolicy p;
    in.required("mode", p.mode);
    in.required("activeHours", p.activeHours);
    return in.finish(p);
}

namespace TimePeek {

std::optional<double> next(double now, const TimeCheckPolicy& policy, const QList<FocusSession>& focus,
                           const LocalCal& cal) {
    if (policy.mode == TimeCheckMode::off) return std::nullopt;
    const qint64 step = policy.mode == TimeCheckMode::hourly ? 1 : 2;
    const LocalCal::Parts p = cal.parts(now);
    qint64 hour = p.hour;
    double candidate = cal.make(p.year, p.month, p.day, hour, 0, 0);
    for (int guard = 0; guard < 1000 && !(candidate > now); ++guard) {
        hour += step;
        candidate = cal.make(p.year, p.month, p.day, hour, 0, 0);
    }
    double t = CheckIn::clampToActiveHours(candidate, policy.activeHours, cal);
    if (!focus.isEmpty()) {
        const double moved = CheckIn::skipPastFocusSessions(t, focus, cal);
        if (moved != t) t = CheckIn::clampToActiveHours(moved, policy.activeHours, cal);
    }
    return t;
}

std::optional<TimePeekNext> resolveNext(double now, const QList<BusyBlock>& busy, const QList<PlanTask>& tasks,
                                        const LocalCal& cal) {
    std::optional<TimePeekNext> best;
    for (const BusyBlock& b : busy) {
        const auto start = cal.parse(b.start);
        if (!start || !(*start > now)) continue;
        const double minutes = (*start - now) / 60000.0;
        if (!best || minutes < best->minutesUntil) best = TimePeekNext{b.title.value_or(QStringLiteral("Busy")), minutes};
    }
    if (best) return best;
    for (const PlanTask& t : tasks) {
        const auto due = cal.parse(t.due);
        if (!due) continue;
        const double minutes = (*due - now) / 60000.0;
        if (!best || minutes < best->minutesUntil) best = TimePeekNext{t.title, minutes};
    }
    return best;
}

Words format(double at, const std::optional<TimePeekNext>& next, const LocalCal& cal) {
    const QString title = EnIN::time(at, cal);
    if (!next) return {title, QStringLiteral("Nothing booked")};
    if (!std::isfinite(next->minutesUntil)) return {title, next->title};
    const double m = std::floor(next->minutesUntil + 0.5);
    if (m <= 0) return {title, next->title + QStringLiteral(", now")};
    if (m < 60) return {title, next->title + QStringLiteral(" in ") + QString::number(qint64(m)) + QStringLiteral(" min")};
    if (m < 120) return {title, next->title + QStringLiteral(" in 1 h")};
    return {title, next->title + QStringLiteral(" in ") + QString::number(qint64(std::floor(m / 60.0 + 0.5))) +
                       QStringLiteral(" h")};
}

bool sameMinute(double a, double b) { return std::floor(a / 60000.0) == std::floor(b / 60000.0); }

} // namespace TimePeek

} // namespace vetra
