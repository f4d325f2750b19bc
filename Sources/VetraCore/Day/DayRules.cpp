#include "VetraCore/Day/DayRules.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace vetra {

JSONValue JSONCodec<PlanTask>::encode(const PlanTask& t) {
    return JSONObjectBuilder()
        .set("id", t.id)
        .set("title", t.title)
        .set("estimateMin", t.estimateMin)
        .set("priority", t.priority)
        .setIfPresent("due", t.due)
        .setIfPresent("deps", t.deps)
        .build();
}

std::optional<PlanTask> JSONCodec<PlanTask>::decode(const JSONValue& v) {
    JSONFields in(v);
    PlanTask t;
    in.required("id", t.id);
    in.required("title", t.title);
    in.required("estimateMin", t.estimateMin);
    in.required("priority", t.priority);
    in.optional("due", t.due);
    in.optional("deps", t.deps);
    return in.finish(t);
}

JSONValue JSONCodec<BusyBlock>::encode(const BusyBlock& b) {
    return JSONObjectBuilder().set("start", b.start).set("end", b.end).setIfPresent("title", b.title).build();
}

std::optional<BusyBlock> JSONCodec<BusyBlock>::decode(const JSONValue& v) {
    JSONFields in(v);
    BusyBlock b;
    in.required("start", b.start);
    in.required("end", b.end);
    in.optional("title", b.title);
    return in.finish(b);
}

namespace DayRules {

QList<DayItem> orderItems(const QList<DayItem>& items) { return orderItems(items, LocalCal::current()); }

QList<DayItem> orderItems(const QList<DayItem>& items, const LocalCal& cal) {
    // Each due text is read once; the sort then compares numbers.
    struct Key {
        std::optional<double> at;
    };
    std::vector<Key> keys(static_cast<size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].due) keys[size_t(i)].at = Clock::parseISO(*items[i].due, cal);
    std::vector<qsizetype> order(static_cast<size_t>(items.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype ia, qsizetype ib) {
        const DayItem& a = items[ia];
        const DayItem& b = items[ib];
        if (a.urgent != b.urgent) return a.urgent;
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.due.has_value() != b.due.has_value()) return a.due.has_value();
        if (a.due) {
            const auto& ka = keys[size_t(ia)].at;
            const auto& kb = keys[size_t(ib)].at;
            if (ka && kb) return *ka < *kb;
            if (ka.has_value() != kb.has_value()) return ka.has_value();
            return *a.due < *b.due;
        }
        return JSFormat::localeCompare(a.title, b.title) < 0;
    });
    QList<DayItem> out;
    out.reserve(items.size());
    for (qsizetype i : order) out.append(items[i]);
    return out;
}

QString eventCount(qint64 n, const QString& suffix) {
    return QStringLiteral("%1 %2 %3").arg(n).arg(n == 1 ? QStringLiteral("event") : QStringLiteral("events"), suffix);
}

QString remindersDetail(const EdsEventMap::Selection& selection, qint64 shown) {
    QStringList parts;
    if (selection.dueToday >= 1) parts << QStringLiteral("%1 due today").arg(selection.dueToday);
    if (selection.overdue >= 1) parts << QStringLiteral("%1 overdue").arg(selection.overdue);
    if (selection.undated >= 1) parts << QStringLiteral("%1 with no date").arg(selection.undated);
    QString text = parts.join(QStringLiteral(", "));
    if (selection.overflow >= 1) text += QStringLiteral(". Showing the %1 closest.").arg(shown);
    return text;
}

QString googleDetail(qint64 today, qint64 tomorrow, qint64 calendars, qint64 skipped) {
    QString text = eventCount(today, QStringLiteral("today")) + QStringLiteral(", %1 tomorrow across ").arg(tomorrow) +
                   (calendars == 1 ? QStringLiteral("1 calendar") : QStringLiteral("%1 calendars").arg(calendars));
    if (skipped >= 1) text += QStringLiteral(". %1 could not be read").arg(skipped);
    return text;
}

QList<PlanTask> planTasks(const DayView& view) {
    QList<PlanTask> tasks;
    for (const DayItem& i : view.items)
        if (!i.done) tasks.append({i.id, i.title, i.estimateMin, i.priority, i.due, std::nullopt});
    return tasks;
}

QList<BusyBlock> busyBlocks(const DayView& view) {
    QList<BusyBlock> blocks;
    for (const DayEvent& e : view.events)
        if (Agenda::blocksTime(e)) blocks.append({e.start, e.end, e.title});
    return blocks;
}

QString whatsOnToday(const DayView& view, const LocalCal& cal) {
    if (view.items.isEmpty() && view.events.isEmpty() && view.tomorrow.isEmpty())
        return QStringLiteral("Nothing due today from Reminders, Calendar, Obsidian or GitHub.");
    QStringList parts;
    QStringList lines;
    for (const DayEvent& e : view.events.mid(0, 6)) {
        QString line = (e.allDay ? QStringLiteral("all day") : EnIN::time(e.startMs(), cal)) + QLatin1Char(' ') + e.title;
        if (e.meetingUrl) line += QStringLiteral(" (has a join link)");
        lines << line;
    }
    parts << (lines.isEmpty() ? QStringLiteral("Nothing in the calendar today.")
                              : QStringLiteral("Calendar: ") + lines.join(QStringLiteral("; ")) + QLatin1Char('.'));
    lines.clear();
    for (const DayEvent& e : view.tomorrow) {
        if (e.allDay) continue;
        if (lines.size() == 3) break;
        lines << EnIN::time(e.startMs(), cal) + QLatin1Char(' ') + e.title;
    }
    if (!lines.isEmpty()) parts << QStringLiteral("Tomorrow starts with: ") + lines.join(QStringLiteral("; ")) + QLatin1Char('.');
    lines.clear();
    for (const DayItem& i : view.items.mid(0, 8))
        lines << i.title + QStringLiteral(" (") + DaySources::label(i.source) + QStringLiteral(", ") + i.note +
                     QLatin1Char(')');
    parts << (lines.isEmpty() ? QStringLiteral("No open items.")
                              : QStringLiteral("Open: ") + lines.join(QStringLiteral("; ")) + QLatin1Char('.'));
    return parts.join(QLatin1Char(' '));
}

std::optional<DayEvent> nextJoinable(const QList<DayEvent>& events, double now) {
    std::optional<DayEvent> started, upcoming;
    for (const DayEvent& e : events) {
        if (!e.meetingUrl || e.allDay) continue;
        const double s = e.startMs();
        const double end = e.endMs();
        if (!std::isfinite(s) || !std::isfinite(end) || !(end > now)) continue;
        if (s <= now) {
            if (!started || s > started->startMs()) started = e;
        } else if (!upcoming || s < upcoming->startMs()) {
            upcoming = e;
        }
    }
    return started ? started : upcoming;
}

QString joinWhen(const DayEvent& event, double now, const std::function<QString(double)>& clock) {
    const double s = event.startMs();
    if (std::isfinite(s) && s <= now) return QStringLiteral("Now");
    return clock(s);
}

std::optional<double> nextBoundary(const std::optional<DayEvent>& event, double now) {
    if (!event) return std::nullopt;
    const double s = event->startMs();
    if (s > now) return s;
    return event->endMs();
}

bool showsBlock(const DaySourceStatus& status) {
    switch (status.state) {
    case DaySourceState::ok:
    case DaySourceState::unavailable:
        return false;
    case DaySourceState::denied:
    case DaySourceState::error:
        return true;
    case DaySourceState::off:
        return status.count != 0 || status.retryable;
    }
    return false;
}

QString calendarMeta(const DayView& view) {
    const auto cal = view.source(DaySourceId::calendar);
    const auto google = view.source(DaySourceId::google);
    QStringList parts;
    if (cal && cal->state == DaySourceState::ok) parts << QStringLiteral("Calendar");
    if (google && google->state == DaySourceState::ok) parts << QStringLiteral("Google");
    return parts.isEmpty() ? QStringLiteral("not connected") : parts.join(QStringLiteral(" and "));
}

QString calendarGroupDetail(const DayView& view) {
    const auto cal = view.source(DaySourceId::calendar);
    const auto google = view.source(DaySourceId::google);
    QStringList parts;
    if (google && google->state == DaySourceState::ok) parts << QStringLiteral("Google");
    if (cal && cal->state == DaySourceState::ok) parts << QStringLiteral("Desktop");
    if (parts.isEmpty()) return QString();
    const qsizetype n = view.events.size();
    return (n == 1 ? QStringLiteral("1 today") : QStringLiteral("%1 today").arg(n)) + QStringLiteral(" \u00b7 ") +
           parts.join(QStringLiteral(" and "));
}

QString people(std::optional<qint64> count) {
    if (!count || *count < 2) return QString();
    return QStringLiteral("%1 people").arg(*count);
}

QString eventWhere(const DayEvent& event) {
    QStringList parts;
    for (const QString& p : {event.sourceLabel, Agenda::place(event), people(event.attendees)})
        if (!p.isEmpty()) parts << p;
    return parts.join(QStringLiteral(" \u00b7 "));
}

} // namespace DayRules

} // namespace vetra
