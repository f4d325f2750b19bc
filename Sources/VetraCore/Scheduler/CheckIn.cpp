#include "VetraCore/Scheduler/CheckIn.h"

#include "VetraCore/Support/ActiveHours.h"

#include <cmath>
#include <QSet>

namespace vetra {

const CheckInPolicy& CheckInPolicy::defaults() {
    static const CheckInPolicy p{120, QStringLiteral("09:00-21:00"), true, 30};
    return p;
}

const CheckInPolicy& CheckInPolicy::desktop() {
    static const CheckInPolicy p{120, QStringLiteral("09:00-22:00"), true, 30};
    return p;
}

JSONValue JSONCodec<CheckInPolicy>::encode(const CheckInPolicy& p) {
    return JSONObjectBuilder()
        .set("intervalMin", p.intervalMin)
        .set("activeHours", p.activeHours)
        .set("skipDuringFocus", p.skipDuringFocus)
        .set("snoozeMin", p.snoozeMin)
        .build();
}

std::optional<CheckInPolicy> JSONCodec<CheckInPolicy>::decode(const JSONValue& v) {
    JSONFields in(v);
    CheckInPolicy p;
    in.required("intervalMin", p.intervalMin);
    in.required("activeHours", p.activeHours);
    in.required("skipDuringFocus", p.skipDuringFocus);
    in.required("snoozeMin", p.snoozeMin);
    return in.finish(p);
}

JSONValue JSONCodec<FocusSession>::encode(const FocusSession& s) {
    return JSONObjectBuilder().set("start", s.start).set("end", s.end).build();
}

std::optional<FocusSession> JSONCodec<FocusSession>::decode(const JSONValue& v) {
    JSONFields in(v);
    FocusSession s;
    in.required("start", s.start);
    in.required("end", s.end);
    return in.finish(s);
}

JSONValue JSONCodec<CheckInEntry>::encode(const CheckInEntry& e) {
    return JSONObjectBuilder()
        .set("at", e.at)
        .set("answer", e.answer)
        .set("tasksClaimed", e.tasksClaimed)
        .setIfPresent("mood", e.mood)
        .set("vetraReply", e.vetraReply)
        .build();
}

std::optional<CheckInEntry> JSONCodec<CheckInEntry>::decode(const JSONValue& v) {
    JSONFields in(v);
    CheckInEntry e;
    in.required("at", e.at);
    in.required("answer", e.answer);
    in.required("tasksClaimed", e.tasksClaimed);
    in.optional("mood", e.mood);
    in.required("vetraReply", e.vetraReply);
    return in.finish(e);
}

JSONValue JSONCodec<CheckInState>::encode(const CheckInState& s) {
    return JSONObjectBuilder().set("nextAt", s.nextAt).setIfPresent("lastAt", s.lastAt).build();
}

std::optional<CheckInState> JSONCodec<CheckInState>::decode(const JSONValue& v) {
    JSONFields in(v);
    CheckInState s;
    in.required("nextAt", s.nextAt);
    in.optional("lastAt", s.lastAt);
    return in.finish(s);
}

namespace CheckIn {

namespace {

bool answered(const CheckInEntry& e) { return !e.answer.trimmed().isEmpty(); }

double wholeMinutes(double ms) { return std::floor(ms / 60000.0 + 0.5); }

QString hhmm(double ms, const LocalCal& cal) {
    const LocalCal::Parts p = cal.parts(ms);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(p.hour), static_cast<long long>(p.minute));
}

} // namespace

double clampToActiveHours(double t, const QString& hours, const LocalCal& cal) { return ActiveHours::clamp(t, hours, cal); }

bool withinActiveHours(double t, const QString& hours, const LocalCal& cal) { return ActiveHours::inside(hours, cal, t); }

double skipPastFocusSessions(double t, const QList<FocusSession>& sessions, const LocalCal& cal) {
    if (sessions.isEmpty()) return t;
    for (int pass = 0; pass < 100; ++pass) {
        bool moved = false;
        for (const FocusSession& s : sessions) {
            const auto start = cal.parse(s.start);
            const auto end = cal.parse(s.end);
            if (start && end && *start <= t && t < *end) {
                t = *end;
                moved = true;
            }
        }
        if (!moved) break;
    }
    return t;
}

double next(double now, const CheckInPolicy& policy, const QList<FocusSession>& focus,
            const std::optional<QString>& last, const LocalCal& cal) {
    const double base = cal.parse(last).value_or(now);
    double candidate = base + double(policy.intervalMin) * 60000.0;
    if (candidate < now) candidate = now;
    double result = clampToActiveHours(candidate, policy.activeHours, cal);
    if (policy.skipDuringFocus && !focus.isEmpty())
        result = clampToActiveHours(skipPastFocusSessions(result, focus, cal), policy.activeHours, cal);
    return result;
}

double snooze(double now, const CheckInPolicy& policy) { return now + double(policy.snoozeMin) * 60000.0; }

qint64 streak(const QList<CheckInEntry>& entries) {
    qint64 n = 0;
    for (qsizetype i = entries.size() - 1; i >= 0 && answered(entries[i]); --i) ++n;
    return n;
}

QString summarizeDay(const QList<CheckInEntry>& entries, const LocalCal& cal) {
    if (entries.isEmpty()) return QStringLiteral("No check-ins logged yet today.");
    qint64 done = 0, claimed = 0;
    for (const CheckInEntry& e : entries) {
        if (answered(e)) ++done;
        claimed += e.tasksClaimed.size();
    }
    QStringList gaps;
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const double a = Clock::parseISO(entries[i - 1].at).value_or(0);
        const double b = Clock::parseISO(entries[i].at).value_or(0);
        const double minutes = wholeMinutes(b - a);
        if (minutes > 150)
            gaps << QString::number(qint64(minutes)) + QStringLiteral("m gap between ") + hhmm(a, cal) +
                        QStringLiteral(" and ") + hhmm(b, cal);
    }
    const qint64 n = entries.size();
    return QStringList{QStringLiteral("Check-ins: %1 (%2 answered, %3 skipped)").arg(n).arg(done).arg(n - done),
                       QStringLiteral("Tasks claimed done: %1").arg(claimed),
                       QStringLiteral("Current answered streak: %1").arg(streak(entries)),
                       QStringLiteral("Gaps: ") +
                           (gaps.isEmpty() ? QStringLiteral("No notable gaps.") : gaps.join(QStringLiteral("; ")))}
        .join(QLatin1Char('\n'));
}

Context context(const QList<CheckInEntry>& entries, const QList<TaskRef>& tasks, double now, const LocalCal& cal) {
    QSet<QString> claimed;
    for (const CheckInEntry& e : entries)
        for (const QString& id : e.tasksClaimed) claimed.insert(id);
    Context c;
    if (!entries.isEmpty()) {
        const CheckInEntry& newest = entries.last();
        c.lastCheckInAt = newest.at;
        c.minutesSinceLastCheckIn = qint64(wholeMinutes(now - Clock::parseISO(newest.at).value_or(now)));
        c.recentlyClaimedTaskIds = newest.tasksClaimed;
    }
    for (const TaskRef& t : tasks)
        if (!claimed.contains(t.id)) c.openTasks.append(t);
    c.streak = streak(entries);
    c.digest = summarizeDay(entries, cal);
    return c;
}

} // namespace CheckIn

} // namespace vetra
