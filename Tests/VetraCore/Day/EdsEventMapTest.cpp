#include "VetraCore/Day/EdsEventMap.h"

#include "DayFixtures.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

RawReminder rawReminder(const char* id, std::optional<QString> due = {}, qint64 priority = 0, const char* title = nullptr) {
    RawReminder r;
    r.id = QString::fromLatin1(id);
    r.list = QStringLiteral("Home");
    r.title = title ? QString::fromLatin1(title) : QString::fromLatin1(id);
    r.due = due;
    r.priority = priority;
    return r;
}

QStringList reminderIds(const QList<RawReminder>& rs) {
    QStringList out;
    for (const auto& r : rs) out << r.id;
    return out;
}

std::optional<QString> isoOf(double ms) { return JSDate::iso(ms); }

} // namespace

TEST(EdsEventMap, AccessWords) {
    EXPECT_EQ(EdsEventMap::authState(3), (EdsEventMap::AuthState{DaySourceState::ok, QString(), false}));
    for (int code : {5, -1}) {
        const auto s = EdsEventMap::authState(code);
        EXPECT_EQ(s.state, DaySourceState::error);
        EXPECT_TRUE(s.retryable);
    }
    const auto gone = EdsEventMap::authState(EdsEventMap::unavailableStatus);
    EXPECT_EQ(gone.state, DaySourceState::unavailable);
    EXPECT_TRUE(gone.detail.contains(QStringLiteral("Evolution Data Server")));
    EXPECT_FALSE(gone.detail.contains(QStringLiteral("denied")));
    EXPECT_EQ(EdsEventMap::authState(0).detail, QStringLiteral("Not asked yet."));
    EXPECT_FALSE(EdsEventMap::authState(1).retryable);
}

TEST(EdsEventMap, TodayEndsAtTheNextLocalMidnight) {
    // On a 23-hour day (Berlin, 30 March 2025) the next midnight is 23 hours after this one; on
    // a 25-hour day (26 October 2025) 25 hours. A fixed 24 hours would take a reminder due early
    // tomorrow into today on the short day and leave one due late today out on the long day.
    struct Case {
        const char* what;
        LocalCal cal;
        const char* now;
        const char* midnight;
        const char* nextMidnight;
    };
    const Case cases[] = {
        {"Berlin, 23 hours", berlin(), "2025-03-30T12:00:00+02:00", "2025-03-30T00:00:00+01:00", "2025-03-31T00:00:00+02:00"},
        {"Berlin, 25 hours", berlin(), "2025-10-26T12:00:00+01:00", "2025-10-26T00:00:00+02:00", "2025-10-27T00:00:00+01:00"},
        {"Auckland, 25 hours", auckland(), "2025-04-06T12:00:00+12:00", "2025-04-06T00:00:00+13:00", "2025-04-07T00:00:00+12:00"},
        {"Auckland, 23 hours", auckland(), "2025-09-28T12:00:00+13:00", "2025-09-28T00:00:00+12:00", "2025-09-29T00:00:00+13:00"},
    };
    for (const Case& c : cases) {
        const double midnight = at(c.midnight), next = at(c.nextMidnight);
        const auto s = EdsEventMap::selectReminders({rawReminder("atMidnight", isoOf(midnight)),
                                                     rawReminder("lastMs", isoOf(next - 1)),
                                                     rawReminder("nextMidnight", isoOf(next)),
                                                     rawReminder("beforeMidnight", isoOf(midnight - 1))},
                                                    at(c.now), 6, 6, c.cal);
        EXPECT_EQ(reminderIds(s.chosen), (QStringList{"atMidnight", "lastMs", "beforeMidnight"})) << c.what;
        EXPECT_EQ(s.dueToday, 2) << c.what;
        EXPECT_EQ(s.overdue, 1) << c.what;
    }
}

TEST(EdsEventMap, ChoosingTheDaysReminders) {
    const LocalCal cal = berlin();
    const double now = at("2025-03-10T12:00:00+01:00");
    QList<RawReminder> rs;
    for (int i = 1; i <= 7; ++i) rs << rawReminder(qPrintable(QStringLiteral("o%1").arg(i)), isoOf(now - i * 86400000.0));
    rs << rawReminder("u0a", {}, 0) << rawReminder("u5", {}, 5) << rawReminder("u1", {}, 1) << rawReminder("u0b", {}, 0)
       << rawReminder("dateOnly", QStringLiteral("2025-03-01"), 0) << rawReminder("blank", isoOf(now), 0, "   ");
    const auto s = EdsEventMap::selectReminders(rs, now, 6, 6, cal);
    EXPECT_EQ(reminderIds(s.chosen), (QStringList{"o1", "o2", "o3", "o4", "o5", "o6", "u1", "u5", "u0a", "u0b", "dateOnly"}));
    EXPECT_EQ(s.overdue, 7);
    EXPECT_EQ(s.undated, 5);
    EXPECT_EQ(s.overflow, 1);
    // Two dues a day apart, written differently: compared as instants.
    const auto two = EdsEventMap::selectReminders({rawReminder("a", QStringLiteral("2025-03-02T09:00:00.250Z")),
                                                   rawReminder("b", QStringLiteral("2025-03-02T09:00:00Z"))},
                                                  now, 6, 6, cal);
    EXPECT_EQ(reminderIds(two.chosen), (QStringList{"a", "b"})) << "overdue: the most recently due first";
}

TEST(EdsEventMap, RemindersBecomeDayItems) {
    const LocalCal cal = berlin();
    const double now = at("2025-03-10T12:00:00+01:00");
    struct Case {
        const char* what;
        std::optional<QString> due;
        QString note;
        DayPriority priority;
        bool urgent;
        bool hasTime = true;
    };
    const Case cases[] = {
        {"yesterday 08:00", isoOf(at("2025-03-09T08:00:00+01:00")), "Due yesterday", DayPriority::p0, true},
        {"two days ago", isoOf(now - 2 * 86400000.0), "2 days late", DayPriority::p0, true},
        {"exactly 14 days ago", isoOf(now - 14 * 86400000.0), "14 days late", DayPriority::p0, true},
        {"15 days ago", isoOf(now - 15 * 86400000.0), "15 days late", DayPriority::p1, false},
        {"29 days ago", isoOf(now - 29 * 86400000.0), "29 days late", DayPriority::p1, false},
        {"30 days ago", isoOf(now - 30 * 86400000.0), "Late since Feb 2025", DayPriority::p1, false},
        {"today at 15:30", isoOf(at("2025-03-10T15:30:00+01:00")), "Due 3:30 pm", DayPriority::p1, false},
        {"tomorrow", isoOf(at("2025-03-11T09:00:00+01:00")), "Due 11 Mar", DayPriority::p1, false},
        {"today, no time", isoOf(at("2025-03-10T00:00:00+01:00")), "Due today", DayPriority::p0, true, false},
        {"yesterday, no time", isoOf(at("2025-03-09T00:00:00+01:00")), "Due yesterday", DayPriority::p0, true, false},
        {"tomorrow, no time", isoOf(at("2025-03-11T00:00:00+01:00")), "Due 11 Mar", DayPriority::p1, false, false},
        {"no date", {}, "No date", DayPriority::p2, false},
        {"unreadable", QStringLiteral("someday"), "No date", DayPriority::p1, false},
    };
    for (const Case& c : cases) {
        RawReminder raw = rawReminder("r", c.due);
        raw.hasTime = c.hasTime;
        const DayItem item = EdsEventMap::mapReminders({raw}, now, cal).first();
        EXPECT_EQ(item.note, c.note) << c.what;
        EXPECT_EQ(item.priority, c.priority) << c.what;
        EXPECT_EQ(item.urgent, c.urgent) << c.what;
        EXPECT_EQ(item.due, c.due) << c.what;
    }
    const DayItem item = EdsEventMap::mapReminders({rawReminder("src/uid", {}, 3, "  Reply to the landlord ")}, now, cal).first();
    EXPECT_EQ(item.id, QStringLiteral("reminders:src/uid"));
    EXPECT_EQ(item.sourceLabel, QStringLiteral("Reminders, Home"));
    EXPECT_EQ(item.title, QStringLiteral("Reply to the landlord"));
    EXPECT_EQ(item.writeBack, DayWriteBack::reminder);
    EXPECT_EQ(item.estimateMin, 15);
    EXPECT_EQ(item.link, QStringLiteral("task:///?source-uid=src&comp-uid=uid"));
}

TEST(EdsEventMap, Estimates) {
    const std::pair<const char*, qint64> cases[] = {{"Reply to the landlord", 15}, {"Buy milk", 20},    {"Refactor the parser", 50},
                                                    {"Water plants", 25},          {"recall the vendor", 25}, {"EMAIL the bank", 15},
                                                    {"call to buy", 15}};
    for (const auto& [title, want] : cases) EXPECT_EQ(EdsEventMap::reminderEstimate(QString::fromLatin1(title)), want) << title;
}

TEST(EdsEventMap, EventsBecomeDayEvents) {
    ScopedEnv tz("TZ", QByteArray("Europe/Berlin"));
    RawEvent base;
    base.id = EdsEventMap::refId({QStringLiteral("work-cal"), QStringLiteral("ev 1"), QString()});
    base.calendar = QStringLiteral("Work");
    base.title = QStringLiteral("Planning");
    base.start = QStringLiteral("2025-03-02T09:00:00Z");
    base.end = QStringLiteral("2025-03-02T10:00:00Z");
    base.attendees = 0;
    base.declined = false;

    RawEvent declined = base;
    declined.declined = true;
    RawEvent noEnd = base;
    noEnd.end.reset();
    RawEvent untitled = base;
    untitled.title = QString();
    untitled.uid = QString();
    untitled.calendar = QString();
    untitled.start = QStringLiteral("2025-03-02T08:00:00Z");
    RawEvent spaces = base;
    spaces.title = QStringLiteral("   ");
    spaces.start = QStringLiteral("2025-03-02T09:00:00.250Z");
    RawEvent links = base;
    links.location = QStringLiteral("https://zoom.us/j/1 ");
    links.notes = QStringLiteral("https://meet.google.com/abc-defg-hij");
    links.url = QStringLiteral("https://acme.webex.com/meet/pat");
    links.attendees = 3;
    links.uid = QStringLiteral("shared-uid");
    RawEvent locationFirst = base;
    locationFirst.location = QStringLiteral("https://zoom.us/j/1");
    locationFirst.notes = QStringLiteral("https://meet.google.com/abc-defg-hij");

    const auto mapped = EdsEventMap::mapEvents({spaces, declined, noEnd, links, locationFirst, untitled});
    ASSERT_EQ(mapped.size(), 4);
    // Sorted by start as instants: 08:00, 09:00 (two, input order), then 09:00:00.250.
    EXPECT_EQ(mapped[0].title, QStringLiteral("Untitled event"));
    EXPECT_EQ(mapped[0].sourceLabel, QStringLiteral("Desktop Calendar"));
    EXPECT_FALSE(mapped[0].uid.has_value());
    EXPECT_EQ(mapped[1].meetingUrl, QStringLiteral("https://acme.webex.com/meet/pat")) << "the event's URL comes first";
    EXPECT_EQ(mapped[1].attendees, 3);
    EXPECT_EQ(mapped[1].uid, QStringLiteral("shared-uid"));
    EXPECT_EQ(mapped[1].location, QStringLiteral("https://zoom.us/j/1"));
    EXPECT_EQ(mapped[2].meetingKind, MeetingKind::zoom) << "the location before the notes";
    EXPECT_FALSE(mapped[2].attendees.has_value());
    EXPECT_EQ(mapped[3].title, QString()) << "a title of spaces becomes empty";
    EXPECT_EQ(mapped[1].sourceLabel, QStringLiteral("Desktop Calendar, Work"));
    EXPECT_EQ(mapped[1].id, QStringLiteral("calendar:work-cal/ev%201"));
    EXPECT_EQ(mapped[1].link, QStringLiteral("calendar:///?source-uid=work-cal&comp-uid=ev%201"));
    EXPECT_EQ(mapped[1].origin, DayEventOrigin::desktop);
}

TEST(EdsEventMap, StoreReferencesRoundTrip) {
    const EdsEventMap::StoreRef ref{QStringLiteral("a/b"), QStringLiteral("uid:1/2"), QStringLiteral("20250302T090000Z")};
    EXPECT_EQ(EdsEventMap::parseRef(EdsEventMap::refId(ref)), ref);
    EXPECT_EQ(EdsEventMap::eventLink(EdsEventMap::refId(ref)),
              QStringLiteral("calendar:///?source-uid=a%2Fb&comp-uid=uid%3A1%2F2&comp-rid=20250302T090000Z"));
    EXPECT_FALSE(EdsEventMap::parseRef(QStringLiteral("plain")).has_value());
    RawReminder r = rawReminder("id", QStringLiteral("2025-03-02T09:00:00Z"), 2);
    r.notes = QStringLiteral("n");
    EXPECT_EQ(fromJSON<RawReminder>(*toJSON(r)), r);
    EXPECT_FALSE(toJSON(rawReminder("id"))->member(QStringLiteral("due")).has_value());
    // A day with no time survives the cache; a record written before it existed has a time.
    r.hasTime = false;
    EXPECT_EQ(fromJSON<RawReminder>(*toJSON(r)), r);
    EXPECT_TRUE(fromJSON<RawReminder>(*toJSON(rawReminder("id", QStringLiteral("2025-03-02T09:00:00Z"))))->hasTime);
}
