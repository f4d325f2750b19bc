#include "VetraNative/Day/DemoDay.h"

#include <cmath>

namespace vetra::DemoDay {

RemindersView reminders(double now) { return reminders(now, LocalCal::current()); }

RemindersView reminders(double now, const LocalCal& cal) {
    const ReminderList personal{QStringLiteral("p"), QStringLiteral("Personal"), QStringLiteral("#4c8df6")};
    const ReminderList groceries{QStringLiteral("g"), QStringLiteral("Groceries"), QStringLiteral("#63c77a")};
    const LocalCal::Parts p = cal.parts(now);
    const auto at = [&](qint64 dayOffset, qint64 hour, qint64 minute) {
        return cal.make(p.year, p.month, p.day + dayOffset, hour, minute, 0);
    };
    const auto item = [](const char* id, const QString& title, const ReminderList& list, double due, bool hasTime) {
        return ReminderItem{QString::fromLatin1(id), title, list.id, list.title, list.color, due, hasTime, 0};
    };
    const QList<ReminderItem> items{
        item("r1", QStringLiteral("Call Dana about the lease"), personal, at(0, 12, 30), true),
        item("r2", QStringLiteral("Oat milk and basil"), groceries, at(0, 18, 0), true),
        item("r3", QStringLiteral("Renew the passport photo"), personal, at(0, 0, 0), false),
        item("r4", QStringLiteral("Book the car service"), personal, at(-2, 9, 0), true),
    };
    const auto split = RemindersRules::split(items, now, cal);
    RemindersView view;
    view.access = RemindersAccess::granted;
    view.today = split.today;
    view.overdue = split.overdue;
    view.lists = {personal, groceries};
    view.defaultListId = personal.id;
    view.fetchedAt = now;
    return view;
}

QList<DayEvent> meetings(double now) {
    const double base = std::ceil(now / 900000.0) * 900000.0;
    const auto iso = [base](double minutes) {
        QString text = JSDate::iso(base + minutes * 60000.0);
        return text.replace(QStringLiteral(".000Z"), QStringLiteral("Z"));
    };
    const QString meet = QStringLiteral("https://meet.google.com/abc-defg-hij");
    const auto event = [&](const char* id, const char* title, double from, double to, const char* calendar,
                           DayEventOrigin origin, const QString& source) {
        DayEvent e;
        e.id = QString::fromLatin1(id);
        e.title = QString::fromUtf8(title);
        e.start = iso(from);
        e.end = iso(to);
        e.calendar = QString::fromLatin1(calendar);
        e.origin = origin;
        e.sourceLabel = source;
        return e;
    };
    DayEvent review = event("demo:review", "Design review", 15, 60, "Work", DayEventOrigin::google,
                            QStringLiteral("Google Calendar, Work"));
    review.meetingUrl = meet;
    review.meetingKind = MeetingKind::meet;
    review.attendees = 4;
    DayEvent lunch = event("demo:lunch", "Lunch with Priya", 120, 180, "Personal", DayEventOrigin::macos,
                           DaySources::label(DaySourceId::calendar) + QStringLiteral(", Personal"));
    lunch.location = QStringLiteral("Café Lumen, Mission");
    DayEvent pilot = event("demo:pilot", "Pilot kickoff with Northwind", 240, 285, "Work", DayEventOrigin::google,
                           QStringLiteral("Google Calendar, Work"));
    pilot.meetingUrl = meet;
    pilot.meetingKind = MeetingKind::meet;
    pilot.attendees = 6;
    return {review, lunch, pilot};
}

} // namespace vetra::DemoDay
