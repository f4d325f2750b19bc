#include "VetraCore/Day/EdsEventMap.h"

#include "VetraCore/Day/Meeting.h"
#include "VetraCore/Support/JSRegex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QUrl>
#include <vector>

namespace vetra {

JSONValue JSONCodec<RawEvent>::encode(const RawEvent& e) {
    return JSONObjectBuilder()
        .set("id", e.id)
        .set("calendar", e.calendar)
        .set("title", e.title)
        .setIfPresent("start", e.start)
        .setIfPresent("end", e.end)
        .set("allDay", e.allDay)
        .setIfPresent("location", e.location)
        .setIfPresent("uid", e.uid)
        .setIfPresent("account", e.account)
        .setIfPresent("url", e.url)
        .setIfPresent("notes", e.notes)
        .setIfPresent("attendees", e.attendees)
        .setIfPresent("declined", e.declined)
        .build();
}

std::optional<RawEvent> JSONCodec<RawEvent>::decode(const JSONValue& v) {
    JSONFields in(v);
    RawEvent e;
    in.required("id", e.id);
    in.required("calendar", e.calendar);
    in.required("title", e.title);
    in.optional("start", e.start);
    in.optional("end", e.end);
    in.required("allDay", e.allDay);
    in.optional("location", e.location);
    in.optional("uid", e.uid);
    in.optional("account", e.account);
    in.optional("url", e.url);
    in.optional("notes", e.notes);
    in.optional("attendees", e.attendees);
    in.optional("declined", e.declined);
    return in.finish(e);
}

JSONValue JSONCodec<RawReminder>::encode(const RawReminder& r) {
    return JSONObjectBuilder()
        .set("id", r.id)
        .set("list", r.list)
        .set("title", r.title)
        .setIfPresent("due", r.due)
        .setIfPresent("hasTime", r.hasTime ? std::nullopt : std::optional<bool>(false))
        .set("priority", r.priority)
        .setIfPresent("notes", r.notes)
        .build();
}

std::optional<RawReminder> JSONCodec<RawReminder>::decode(const JSONValue& v) {
    JSONFields in(v);
    RawReminder r;
    in.required("id", r.id);
    in.required("list", r.list);
    in.required("title", r.title);
    in.optional("due", r.due);
    std::optional<bool> timed;
    in.optional("hasTime", timed);
    r.hasTime = timed.value_or(true);
    in.required("priority", r.priority);
    in.optional("notes", r.notes);
    return in.finish(r);
}

namespace EdsEventMap {

namespace {

constexpr double kMapDayMs = 86400000.0;

const JSRegex& callWords() {
    static const JSRegex re(QStringLiteral(R"(\b(call|ring|ping|text|message|email|reply)\b)"));
    return re;
}
const JSRegex& errandWords() {
    static const JSRegex re(QStringLiteral(R"(\b(buy|order|book|pay|print|submit|send|renew)\b)"));
    return re;
}
const JSRegex& deepWords() {
    static const JSRegex re(QStringLiteral(R"(\b(write|draft|build|design|refactor|rebuild|deploy|learn|read|study)\b)"));
    return re;
}

// A due or start text as an instant; a text without a zone is a wall time of `cal`.
std::optional<double> instantOf(const std::optional<QString>& text, const LocalCal& cal) {
    if (!text) return std::nullopt;
    return Clock::parseISO(*text, cal);
}

// Readable instants first, in time order; unreadable ones after them.
bool instantBefore(const std::optional<double>& a, const std::optional<double>& b) {
    if (a && b) return *a < *b;
    return a.has_value() && !b.has_value();
}

QString percentPart(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

QString storeLink(const QString& scheme, const QString& id) {
    const auto ref = parseRef(id);
    if (!ref) return scheme + QStringLiteral(":///");
    QString link = scheme + QStringLiteral(":///?source-uid=") + percentPart(ref->source) +
                   QStringLiteral("&comp-uid=") + percentPart(ref->uid);
    if (!ref->rid.isEmpty()) link += QStringLiteral("&comp-rid=") + percentPart(ref->rid);
    return link;
}

} // namespace

QString refId(const StoreRef& ref) {
    QString id = percentPart(ref.source) + QLatin1Char('/') + percentPart(ref.uid);
    if (!ref.rid.isEmpty()) id += QLatin1Char('/') + percentPart(ref.rid);
    return id;
}

std::optional<StoreRef> parseRef(const QString& id) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty() || parts[1].isEmpty()) return std::nullopt;
    StoreRef ref;
    ref.source = QUrl::fromPercentEncoding(parts[0].toLatin1());
    ref.uid = QUrl::fromPercentEncoding(parts[1].toLatin1());
    if (parts.size() == 3) ref.rid = QUrl::fromPercentEncoding(parts[2].toLatin1());
    return ref;
}

AuthState authState(int code) {
    switch (code) {
    case 0:
        return {DaySourceState::denied, QStringLiteral("Not asked yet."), true};
    case 1:
        return {DaySourceState::denied, QStringLiteral("Blocked by a device policy on this computer."), false};
    case 2:
        return {DaySourceState::denied,
                QStringLiteral("The desktop's calendar service refused Pindle. Check its accounts in your "
                               "desktop's settings."),
                true};
    case 3:
        return {DaySourceState::ok, QString(), false};
    case 4:
        return {DaySourceState::denied,
                QStringLiteral("Pindle can only write, not read. Grant full access to see the day."), true};
    case unavailableStatus:
        return {DaySourceState::unavailable,
                QStringLiteral("The desktop's calendar service is not running. Install or start Evolution Data "
                               "Server (the evolution-data-server package)."),
                true};
    default:
        break;
    }
    return {DaySourceState::error, QStringLiteral("The calendar service returned a status Pindle does not know."),
            true};
}

Selection selectReminders(const QList<RawReminder>& reminders, double now, int overdueCap, int undatedCap,
                          const LocalCal& cal) {
    // The day ends at the next local midnight, so a 23- or 25-hour day ends where it should.
    const double dayStart = cal.startOfDay(now);
    const double dayEnd = cal.addDays(dayStart, 1);
    struct Entry {
        RawReminder r;
        double at = 0;
    };
    QList<Entry> today, overdue, undated;
    for (const RawReminder& r : reminders) {
        if (jsTrimmed(r.title).isEmpty()) continue;
        const auto at = instantOf(r.due, cal);
        if (!at)
            undated.append({r, 0});
        else if (*at >= dayStart && *at < dayEnd)
            today.append({r, *at});
        else if (*at < dayStart)
            overdue.append({r, *at});
    }
    std::stable_sort(today.begin(), today.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    std::stable_sort(overdue.begin(), overdue.end(), [](const Entry& a, const Entry& b) { return a.at > b.at; });
    const auto rank = [](qint64 p) { return p == 0 ? 10 : p; };
    std::stable_sort(undated.begin(), undated.end(),
                     [&](const Entry& a, const Entry& b) { return rank(a.r.priority) < rank(b.r.priority); });

    Selection s;
    for (const Entry& e : today) s.chosen.append(e.r);
    const qsizetype overdueTaken = std::min<qsizetype>(overdue.size(), std::max(overdueCap, 0));
    const qsizetype undatedTaken = std::min<qsizetype>(undated.size(), std::max(undatedCap, 0));
    for (qsizetype i = 0; i < overdueTaken; ++i) s.chosen.append(overdue[i].r);
    for (qsizetype i = 0; i < undatedTaken; ++i) s.chosen.append(undated[i].r);
    s.dueToday = today.size();
    s.overdue = overdue.size();
    s.undated = undated.size();
    s.overflow = (overdue.size() - overdueTaken) + (undated.size() - undatedTaken);
    return s;
}

qint64 reminderEstimate(const QString& title) {
    const QString lower = title.toLower();
    if (callWords().test(lower)) return 15;
    if (errandWords().test(lower)) return 20;
    if (deepWords().test(lower)) return 50;
    return 25;
}

QString dueNote(const std::optional<QString>& due, double now, const LocalCal& cal, bool hasTime) {
    const auto at = instantOf(due, cal);
    if (!at) return QStringLiteral("No date");
    const auto d =
        static_cast<qint64>(std::floor((cal.startOfDay(*at) - cal.startOfDay(now)) / kMapDayMs + 0.5));
    if (d == -1) return QStringLiteral("Due yesterday");
    // A to-do due today at no particular time: its midnight is no time to show.
    if (d == 0) return hasTime ? QStringLiteral("Due ") + EnIN::time(*at, cal) : QStringLiteral("Due today");
    if (d >= -29 && d <= -2) return QStringLiteral("%1 days late").arg(-d);
    if (d <= -30) return QStringLiteral("Late since ") + EnIN::monthYear(*at, cal);
    return QStringLiteral("Due ") + EnIN::dayMonth(*at, cal);
}

QList<DayItem> mapReminders(const QList<RawReminder>& reminders, double now, const LocalCal& cal) {
    QList<DayItem> items;
    items.reserve(reminders.size());
    for (const RawReminder& r : reminders) {
        const auto t = instantOf(r.due, cal);
        const bool urgent = t && *t < now && (now - *t) / kMapDayMs <= 14;
        DayItem item;
        item.id = QStringLiteral("reminders:") + r.id;
        item.source = DaySourceId::reminders;
        item.sourceLabel = QStringLiteral("Reminders, ") + r.list;
        item.title = jsTrimmed(r.title);
        item.note = dueNote(r.due, now, cal, r.hasTime);
        item.due = r.due;
        item.done = false;
        item.link = reminderLink(r.id);
        item.writeBack = DayWriteBack::reminder;
        item.estimateMin = reminderEstimate(r.title);
        item.priority = urgent ? DayPriority::p0 : (r.due ? DayPriority::p1 : DayPriority::p2);
        item.urgent = urgent;
        items.append(item);
    }
    return items;
}

QList<DayEvent> mapEvents(const QList<RawEvent>& events) {
    const LocalCal cal = LocalCal::current();
    struct Entry {
        DayEvent e;
        std::optional<double> at;
    };
    QList<Entry> out;
    out.reserve(events.size());
    for (const RawEvent& r : events) {
        if (!r.start || !r.end || r.declined.value_or(false)) continue;
        DayEvent e;
        e.id = QStringLiteral("calendar:") + r.id;
        e.title = jsTrimmed(r.title.isEmpty() ? QStringLiteral("Untitled event") : r.title);
        e.start = *r.start;
        e.end = *r.end;
        e.allDay = r.allDay;
        if (r.location) {
            const QString where = jsTrimmed(*r.location);
            if (!where.isEmpty()) e.location = where;
        }
        e.calendar = r.calendar;
        e.link = eventLink(r.id);
        e.origin = DayEventOrigin::desktop;
        e.sourceLabel = r.calendar.isEmpty() ? DaySources::label(DaySourceId::calendar)
                                             : DaySources::label(DaySourceId::calendar) + QStringLiteral(", ") +
                                                   r.calendar;
        if (const auto link = Meeting::findLink({r.url, r.location, r.notes})) {
            e.meetingUrl = link->url;
            e.meetingKind = link->kind;
        }
        if (r.attendees && *r.attendees >= 1) e.attendees = r.attendees;
        if (r.uid && !r.uid->isEmpty()) e.uid = r.uid;
        const auto at = Clock::parseISO(e.start, cal);
        out.append({std::move(e), at});
    }
    // Positions are sorted and each event is moved once into its place: events are large.
    std::vector<qsizetype> order(size_t(out.size()));
    for (qsizetype i = 0; i < out.size(); ++i) order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&out](qsizetype a, qsizetype b) { return instantBefore(out[a].at, out[b].at); });
    QList<DayEvent> mapped;
    mapped.reserve(out.size());
    for (qsizetype i : order) mapped.append(std::move(out[i].e));
    return mapped;
}

QString eventLink(const QString& id) { return storeLink(QStringLiteral("calendar"), id); }
QString reminderLink(const QString& id) { return storeLink(QStringLiteral("task"), id); }

} // namespace EdsEventMap

} // namespace vetra
