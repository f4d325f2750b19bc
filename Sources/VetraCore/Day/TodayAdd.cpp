#include "VetraCore/Day/TodayAdd.h"

#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Support/JSRegex.h"

#include <algorithm>
#include <cmath>

namespace vetra::TodayAdd {

namespace {
double heldWithin(double t, double now, const LocalCal& cal) {
    const auto [lo, hi] = bounds(now, cal);
    return std::clamp(t, lo, std::max(lo, hi));
}
} // namespace

const QList<int>& lengths() {
    static const QList<int> minutes{15, 30, 60};
    return minutes;
}

std::optional<ReminderDraft> todo(const QString& text, double now, const LocalCal& cal) {
    if (jsTrimmed(text).isEmpty()) return std::nullopt;
    const ParsedQuickAdd parsed = RemindersRules::parseQuickAdd(text, now, cal);
    if (jsTrimmed(parsed.title).isEmpty()) return std::nullopt;
    return RemindersRules::draft(parsed, std::nullopt);
}

Landing landing(const ReminderDraft& draft, double now, const LocalCal& cal) {
    if (!draft.due) return Landing::onToday();
    const LocalCal::Parts p = cal.parts(now);
    const double tomorrow = cal.make(p.year, p.month, p.day + 1, 0, 0, 0);
    if (*draft.due < tomorrow) return Landing::onToday();
    return Landing::laterOn(cal.startOfDay(*draft.due));
}

DayItem item(const ReminderDraft& draft, const QString& id, const QString& list, double now, const LocalCal& cal) {
    double due = cal.startOfDay(now);
    if (draft.due) due = draft.hasTime ? *draft.due : cal.startOfDay(*draft.due);
    RawReminder r;
    r.id = id;
    r.list = list;
    r.title = draft.title;
    r.due = Gcal::iso(due);
    r.priority = 0;
    return EdsEventMap::mapReminders({r}, now, cal).first();
}

QList<DayItem> insert(const DayItem& item, const QList<DayItem>& items) {
    QList<DayItem> out;
    for (const DayItem& i : items)
        if (i.id != item.id) out.append(i);
    out.append(item);
    return DayRules::orderItems(out);
}

QList<DayItem> shown(const QList<DayItem>& items, int cap, const std::optional<QString>& keep) {
    const QList<DayItem> first = items.mid(0, std::max(cap, 0));
    if (cap > 0 && keep && std::none_of(first.cbegin(), first.cend(), [&](const DayItem& i) { return i.id == *keep; })) {
        const auto found = std::find_if(items.cbegin(), items.cend(), [&](const DayItem& i) { return i.id == *keep; });
        if (found != items.cend()) return first.mid(0, first.size() - 1) + QList<DayItem>{*found};
    }
    return first;
}

std::pair<double, double> bounds(double now, const LocalCal& cal) {
    const LocalCal::Parts p = cal.parts(now);
    const double lo = cal.make(p.year, p.month, p.day, p.hour, p.minute - p.minute % stepMin, 0);
    double hi = cal.make(p.year, p.month, p.day, 23, 45, 0);
    if (hi < lo) hi = lo;
    return {lo, hi};
}

double firstStart(double now, const LocalCal& cal) {
    constexpr double quarter = stepMin * 60000.0;
    const double rounded = std::ceil(now / quarter) * quarter;
    return heldWithin(rounded, now, cal);
}

double step(double start, int steps, double now, const LocalCal& cal) {
    return heldWithin(start + steps * stepMin * 60000.0, now, cal);
}

std::optional<DayEvent> event(const EventDraft& draft, const QString& id, const QString& calendar) {
    RawEvent r;
    r.id = id;
    r.calendar = calendar;
    r.title = draft.title;
    r.start = Gcal::iso(draft.start);
    r.end = Gcal::iso(draft.end());
    r.allDay = false;
    const QList<DayEvent> mapped = EdsEventMap::mapEvents({r});
    if (mapped.isEmpty()) return std::nullopt;
    return mapped.first();
}

QList<DayEvent> insert(const DayEvent& event, const QList<DayEvent>& events) {
    QList<DayEvent> out;
    for (const DayEvent& e : events)
        if (e.id != event.id) out.append(e);
    out.append(event);
    // Unreadable starts compare as neither earlier nor later: they keep their place after the
    // readable ones, so the order stays a strict weak one.
    std::stable_sort(out.begin(), out.end(), [](const DayEvent& a, const DayEvent& b) {
        const double sa = a.startMs(), sb = b.startMs();
        if (std::isnan(sa) || std::isnan(sb)) return !std::isnan(sa) && std::isnan(sb);
        return sa < sb;
    });
    return out;
}

} // namespace vetra::TodayAdd
