#include "VetraCore/Day/Agenda.h"

#include "VetraCore/Support/EnumQText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vetra::Agenda {

namespace {

constexpr double kAgendaDayMs = 86400000.0;

constexpr EnumRow<EventState> kEventStates[] = {{EventState::past, "past"},
                                                {EventState::now, "now"},
                                                {EventState::next, "next"},
                                                {EventState::later, "later"}};

double rowStart(const Row& row) {
    if (const auto* e = std::get_if<EventRow>(&row)) return e->event.startMs();
    return std::get<FreeRow>(row).start;
}

} // namespace

const QList<int>& nudgeMins() {
    static const QList<int> leads{10, 5, 1};
    return leads;
}

int headsUpMin() {
    static const int largest = *std::max_element(nudgeMins().cbegin(), nudgeMins().cend());
    return largest;
}

QString rawValue(EventState state) { return rawText(kEventStates, state); }
std::optional<EventState> parseEventState(const QString& raw) { return parseText(kEventStates, raw); }

bool blocksTime(const DayEvent& event) { return !event.allDay && !event.isFree(); }

QList<Day> build(const QList<DayEvent>& events, double now, int days, const LocalCal& cal) {
    QList<Day> out;
    const double today = cal.startOfDay(now);
    bool nextGiven = false;
    for (int d = 0; d < days; ++d) {
        const double dayStart = cal.addDays(today, d);
        const double dayEnd = cal.addDays(today, d + 1);
        QList<DayEvent> allDay, timed;
        for (const DayEvent& e : events) {
            const double s = e.startMs();
            const double end = e.endMs();
            const bool belongs =
                d == 0 ? (s < dayEnd && !std::isnan(end) && end > dayStart) : (dayStart <= s && s < dayEnd);
            if (!belongs) continue;
            (e.allDay ? allDay : timed).append(e);
        }
        std::stable_sort(timed.begin(), timed.end(),
                         [](const DayEvent& a, const DayEvent& b) { return a.startMs() < b.startMs(); });
        Day day;
        day.date = dayStart;
        day.label = dayLabel(dayStart, today, cal);
        day.isToday = d == 0;
        day.allDay = allDay;
        for (const DayEvent& e : timed) {
            const double end = e.endMs();
            if (!std::isnan(end) && end <= now) {
                ++day.earlier;
                continue;
            }
            EventState state = EventState::later;
            if (e.startMs() <= now) {
                state = EventState::now;
            } else if (!nextGiven) {
                state = EventState::next;
                nextGiven = true;
            }
            day.rows.append(EventRow{e, state});
        }
        if (!(timed.isEmpty() && d > 0)) {
            for (const Span& gap : freeGaps(timed, dayStart, d == 0 ? now : dayStart, minGapMin, cal))
                day.rows.append(FreeRow{gap.start, gap.end,
                                        static_cast<qint64>(std::floor((gap.end - gap.start) / 60000.0 + 0.5))});
        }
        std::stable_sort(day.rows.begin(), day.rows.end(),
                         [](const Row& a, const Row& b) { return rowStart(a) < rowStart(b); });
        out.append(day);
    }
    return out;
}

QList<Span> freeGaps(const QList<DayEvent>& events, double dayMs, double from, int minGap, const LocalCal& cal) {
    const double windowStart = atHour(dayMs, workStartHour, cal);
    const double windowEnd = atHour(dayMs, workEndHour, cal);
    double cursor = std::max(from, windowStart);
    if (windowEnd <= cursor) return {};
    QList<Span> busy;
    for (const DayEvent& e : events) {
        if (!blocksTime(e)) continue;
        const Span s{e.startMs(), e.endMs()};
        if (s.end > cursor && s.start < windowEnd) busy.append(s);
    }
    QList<Span> gaps;
    for (const Span& span : mergeBusy(busy)) {
        if (cursor < span.start) gaps.append({cursor, std::min(windowEnd, span.start)});
        if (cursor <= span.end) cursor = span.end;
    }
    if (cursor < windowEnd) gaps.append({cursor, windowEnd});
    QList<Span> kept;
    for (const Span& g : gaps)
        if (g.end - g.start >= minGap * 60000.0) kept.append(g);
    return kept;
}

QList<Span> mergeBusy(const QList<Span>& spans) {
    QList<Span> sorted = spans;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    QList<Span> out;
    for (const Span& s : sorted) {
        if (!out.isEmpty() && out.last().end >= s.start)
            out.last().end = std::max(out.last().end, s.end);
        else
            out.append(s);
    }
    return out;
}

double atHour(double dayMs, int hour, const LocalCal& cal) {
    const LocalCal::Parts p = cal.parts(dayMs);
    return cal.make(p.year, p.month, p.day, hour, 0, 0);
}

QString dayLabel(double day, double today, const LocalCal& cal) {
    const auto n = static_cast<qint64>(std::floor((day - today) / kAgendaDayMs + 0.5));
    if (n == 0) return QStringLiteral("Today");
    if (n == 1) return QStringLiteral("Tomorrow");
    const LocalCal::Parts p = cal.parts(day);
    return EnIN::weekdayShort[static_cast<size_t>(p.weekday)] + QLatin1Char(' ') + QString::number(p.day);
}

std::optional<double> nextChange(const QList<Day>& days, double now, const LocalCal& cal) {
    double best = std::numeric_limits<double>::infinity();
    const auto offer = [&](double t) {
        if (t > now && t < best) best = t;
    };
    for (const Day& day : days)
        for (const Row& row : day.rows) {
            if (const auto* e = std::get_if<EventRow>(&row)) {
                offer(e->event.startMs());
                offer(e->event.endMs());
            } else {
                offer(std::get<FreeRow>(row).end);
            }
        }
    best = std::min(best, cal.addDays(cal.startOfDay(now), 1));
    if (!std::isfinite(best)) return std::nullopt;
    return best;
}

std::optional<HeadsUp> nextHeadsUp(const QList<DayEvent>& events, double now, const QSet<QString>& announced,
                                   const QList<int>& leads) {
    std::optional<HeadsUp> best;
    for (const DayEvent& e : events) {
        if (e.allDay || e.isFree()) continue;
        const double start = e.startMs();
        if (!(start > now)) continue;
        std::optional<HeadsUp> candidate;
        // The most recent due lead, when it is still to be given.
        std::optional<int> due;
        double dueAt = -std::numeric_limits<double>::infinity();
        for (int lead : leads) {
            const double at = start - lead * 60000.0;
            if (at <= now && at > dueAt) {
                due = lead;
                dueAt = at;
            }
        }
        if (due && !announced.contains(nudgeKey(e, *due))) candidate = HeadsUp{e, dueAt, *due};
        if (!candidate) {
            for (int lead : leads) {
                const double at = start - lead * 60000.0;
                if (at > now && !announced.contains(nudgeKey(e, lead)) && (!candidate || at < candidate->at))
                    candidate = HeadsUp{e, at, lead};
            }
        }
        if (candidate && (!best || candidate->at < best->at)) best = candidate;
    }
    return best;
}

QString nudgeKey(const DayEvent& event, int lead) {
    return event.id + QLatin1Char('@') + event.start + QLatin1Char('#') + QString::number(lead);
}

QString durationLabel(qint64 m) {
    if (m >= 60) {
        if (m % 60 == 0) return QStringLiteral("%1 h").arg(m / 60);
        return QStringLiteral("%1 h %2 min").arg(m / 60).arg(m % 60);
    }
    return QStringLiteral("%1 min").arg(m);
}

QString untilLabel(double start, double now, const LocalCal& cal) {
    auto m = static_cast<qint64>(std::floor((start - now) / 60000.0 + 0.5));
    if (m < 1) m = 1;
    if (m > 719) return EnIN::time(start, cal);
    return QStringLiteral("In ") + durationLabel(m);
}

QString nudgeWords(double start, double now, const LocalCal& cal) {
    if (start - now <= 30000) return QStringLiteral("Starting now, at ") + EnIN::time(start, cal);
    return untilLabel(start, now, cal) + QStringLiteral(", at ") + EnIN::time(start, cal);
}

QString whenWords(const DayEvent& event, EventState state, double now, const LocalCal& cal) {
    const double start = event.startMs();
    const double end = event.endMs();
    switch (state) {
    case EventState::next:
        return untilLabel(start, now, cal) + QStringLiteral(", at ") + EnIN::time(start, cal);
    case EventState::now:
        return QStringLiteral("Now, until ") + EnIN::time(end, cal);
    case EventState::past:
    case EventState::later:
        break;
    }
    return EnIN::time(start, cal) + QStringLiteral(" to ") + EnIN::time(end, cal);
}

QString place(const DayEvent& event) {
    if (!event.location) return QString();
    const QString& where = *event.location;
    if (where.startsWith(QStringLiteral("http://")) || where.startsWith(QStringLiteral("https://"))) return QString();
    const qsizetype comma = where.indexOf(QLatin1Char(','));
    return comma < 0 ? where : where.left(comma);
}

} // namespace vetra::Agenda
