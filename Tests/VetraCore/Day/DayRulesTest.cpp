#include "VetraCore/Day/DayRules.h"

#include "DayFixtures.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {
QStringList orderIds(const QList<DayItem>& items) {
    QStringList out;
    for (const DayItem& i : items) out << i.id;
    return out;
}
std::optional<QString> dueText(const char* s) { return QString::fromLatin1(s); }
} // namespace

TEST(DayRules, ItemOrder) {
    struct Case {
        const char* what;
        QList<DayItem> items;
        QStringList want;
    };
    const Case cases[] = {
        {"urgent beats priority", {dayItem("p0", DayPriority::p0), dayItem("urgentP2", DayPriority::p2, true)}, {"urgentP2", "p0"}},
        {"dated before undated", {dayItem("undated", DayPriority::p1), dayItem("dated", DayPriority::p1, false, dueText("2025-05-14T08:00:00Z"))},
         {"dated", "undated"}},
        {"undated titles alphabetically, equal titles in input order",
         {dayItem("b", DayPriority::p2, false, {}, "beta"), dayItem("a1", DayPriority::p2, false, {}, "Alpha"),
          dayItem("a2", DayPriority::p2, false, {}, "Alpha")},
         {"a1", "a2", "b"}},
        {"equal due times keep input order whatever the titles",
         {dayItem("z", DayPriority::p1, false, dueText("2025-05-14T08:00:00Z"), "zz"),
          dayItem("a", DayPriority::p1, false, dueText("2025-05-14T08:00:00Z"), "aa")},
         {"z", "a"}},
        // A vault wall time (09:00 in Berlin is 07:00 UTC) against a UTC text: as texts the UTC
        // one would come first.
        {"a local wall time and a UTC text compare as instants",
         {dayItem("utc", DayPriority::p1, false, dueText("2025-05-14T08:00:00Z")),
          dayItem("vault", DayPriority::p1, false, dueText("2025-05-14T09:00:00"))},
         {"vault", "utc"}},
        {"milliseconds compare as time, not as characters",
         {dayItem("ms", DayPriority::p1, false, dueText("2025-05-14T08:00:00.250Z")),
          dayItem("whole", DayPriority::p1, false, dueText("2025-05-14T08:00:00Z"))},
         {"whole", "ms"}},
        {"an unreadable due goes after readable ones",
         {dayItem("bad", DayPriority::p1, false, dueText("soon")), dayItem("good", DayPriority::p1, false, dueText("2025-05-14T08:00:00Z"))},
         {"good", "bad"}},
    };
    for (const Case& c : cases) EXPECT_EQ(orderIds(DayRules::orderItems(c.items, berlin())), c.want) << c.what;
}

TEST(DayRules, SourceSentences) {
    EXPECT_EQ(DayRules::eventCount(3, QStringLiteral("today")), QStringLiteral("3 events today"));
    EXPECT_EQ(DayRules::eventCount(1, QStringLiteral("today")), QStringLiteral("1 event today"));
    EdsEventMap::Selection s;
    s.dueToday = 2;
    s.undated = 3;
    EXPECT_EQ(DayRules::remindersDetail(s, 5), QStringLiteral("2 due today, 3 with no date"));
    s.overflow = 1;
    EXPECT_EQ(DayRules::remindersDetail(s, 6), QStringLiteral("2 due today, 3 with no date. Showing the 6 closest."));
    EXPECT_EQ(DayRules::remindersDetail({}, 0), QString());
    EXPECT_EQ(DayRules::googleDetail(1, 0, 1, 0), QStringLiteral("1 event today, 0 tomorrow across 1 calendar"));
    EXPECT_EQ(DayRules::googleDetail(2, 1, 2, 1),
              QStringLiteral("2 events today, 1 tomorrow across 2 calendars. 1 could not be read"));
}

TEST(DayRules, SpokenDay) {
    const LocalCal cal = berlin();
    DayView v;
    EXPECT_EQ(DayRules::whatsOnToday(v, cal), QStringLiteral("Nothing due today from Reminders, Calendar, Obsidian or GitHub."));
    v.tomorrow = {timedEvent("t", at("2025-05-15T09:30:00+02:00"), at("2025-05-15T10:00:00+02:00"), "Standup")};
    EXPECT_EQ(DayRules::whatsOnToday(v, cal),
              QStringLiteral("Nothing in the calendar today. Tomorrow starts with: 9:30 am Standup. No open items."));
    v.tomorrow.first().allDay = true;
    EXPECT_EQ(DayRules::whatsOnToday(v, cal), QStringLiteral("Nothing in the calendar today. No open items."));

    for (int i = 0; i < 8; ++i) {
        DayEvent e = timedEvent(QStringLiteral("e%1").arg(i), at("2025-05-14T09:00:00+02:00") + i * 3600000.0,
                                at("2025-05-14T09:30:00+02:00") + i * 3600000.0, QStringLiteral("E%1").arg(i));
        if (i == 0) e.meetingUrl = QStringLiteral("https://meet.google.com/abc-defg-hij");
        v.events << e;
    }
    for (int i = 0; i < 10; ++i) {
        DayItem item = dayItem(QStringLiteral("i%1").arg(i));
        item.source = DaySourceId::github;
        item.note = QStringLiteral("n");
        v.items << item;
    }
    const QString spoken = DayRules::whatsOnToday(v, cal);
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("Calendar: 9:00 am E0 (has a join link); 10:00 am E1")));
    EXPECT_TRUE(spoken.contains(QStringLiteral("E5")));
    EXPECT_FALSE(spoken.contains(QStringLiteral("E6"))) << "six of today's events";
    EXPECT_TRUE(spoken.contains(QStringLiteral("i7 (GitHub, n)")));
    EXPECT_FALSE(spoken.contains(QStringLiteral("i8"))) << "eight items";
}

TEST(DayRules, PlannerInputs) {
    DayView v;
    DayItem done = dayItem("done");
    done.done = true;
    v.items = {dayItem("open", DayPriority::p1, false, dueText("2025-05-14T08:00:00Z")), done};
    DayEvent allDay = timedEvent("allDay", at("2025-05-14T00:00:00Z"), at("2025-05-15T00:00:00Z"));
    allDay.allDay = true;
    DayEvent free = timedEvent("free", at("2025-05-14T10:00:00Z"), at("2025-05-14T11:00:00Z"));
    free.free = true;
    const DayEvent busy = timedEvent("busy", at("2025-05-14T12:00:00Z"), at("2025-05-14T13:00:00Z"));
    v.events = {allDay, free, busy};
    v.tomorrow = {timedEvent("tomorrow", at("2025-05-15T12:00:00Z"), at("2025-05-15T13:00:00Z"))};
    const auto tasks = DayRules::planTasks(v);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].id, QStringLiteral("open"));
    EXPECT_EQ(tasks[0].due, dueText("2025-05-14T08:00:00Z"));
    EXPECT_FALSE(tasks[0].deps.has_value());
    EXPECT_EQ(DayRules::busyBlocks(v), (QList<BusyBlock>{{busy.start, busy.end, busy.title}}));
}

TEST(DayRules, JoinableMeetingsAndBoundaries) {
    const double now = at("2025-05-14T10:00:00Z");
    DayEvent started = timedEvent("started", now - 600000, now + 1800000);
    DayEvent later = timedEvent("later", now - 300000, now + 1800000);
    DayEvent soon = timedEvent("soon", now + 60000, now + 1800000);
    for (DayEvent* e : {&started, &later, &soon}) e->meetingUrl = QStringLiteral("https://zoom.us/j/1");
    EXPECT_EQ(DayRules::nextJoinable({soon, started}, now)->id, QStringLiteral("started"));
    EXPECT_EQ(DayRules::nextJoinable({started, later, soon}, now)->id, QStringLiteral("later"));
    EXPECT_EQ(DayRules::nextJoinable({soon}, now)->id, QStringLiteral("soon"));
    EXPECT_FALSE(DayRules::nextJoinable({timedEvent("plain", now + 60000, now + 120000)}, now));
    const auto clock = [](double) { return QStringLiteral("clock"); };
    EXPECT_EQ(DayRules::joinWhen(started, now, clock), QStringLiteral("Now"));
    EXPECT_EQ(DayRules::joinWhen(soon, now, clock), QStringLiteral("clock"));
    EXPECT_EQ(DayRules::nextBoundary(soon, now), soon.startMs());
    EXPECT_EQ(DayRules::nextBoundary(started, now), started.endMs());
    EXPECT_FALSE(DayRules::nextBoundary(std::nullopt, now));
}

TEST(DayRules, StatusBlocksAndCalendarWords) {
    struct Case {
        DaySourceState state;
        qint64 count;
        bool retryable;
        bool want;
    };
    const Case cases[] = {{DaySourceState::ok, 0, false, false},     {DaySourceState::unavailable, 0, true, false},
                          {DaySourceState::denied, 0, false, true},  {DaySourceState::error, 0, false, true},
                          {DaySourceState::off, 0, false, false},    {DaySourceState::off, 0, true, true},
                          {DaySourceState::off, 2, false, true}};
    for (const Case& c : cases)
        EXPECT_EQ(DayRules::showsBlock(DaySourceStatus(DaySourceId::google, c.state, QString(), c.count, c.retryable)), c.want)
            << rawValue(c.state).toStdString() << c.count << c.retryable;

    DayView v;
    EXPECT_EQ(DayRules::calendarMeta(v), QStringLiteral("not connected"));
    EXPECT_EQ(DayRules::calendarGroupDetail(v), QString());
    v.sources = {DaySourceStatus(DaySourceId::calendar, DaySourceState::ok, QString(), 0, false)};
    v.events = {timedEvent("a", 0, 1), timedEvent("b", 0, 1), timedEvent("c", 0, 1)};
    EXPECT_EQ(DayRules::calendarMeta(v), QStringLiteral("Calendar"));
    EXPECT_EQ(DayRules::calendarGroupDetail(v), QStringLiteral("3 today \u00b7 Desktop"));
    v.sources << DaySourceStatus(DaySourceId::google, DaySourceState::ok, QString(), 0, false);
    EXPECT_EQ(DayRules::calendarMeta(v), QStringLiteral("Calendar and Google"));
    EXPECT_EQ(DayRules::calendarGroupDetail(v), QStringLiteral("3 today \u00b7 Google and Desktop"));
    EXPECT_EQ(DayRules::people(1), QString());
    EXPECT_EQ(DayRules::people(4), QStringLiteral("4 people"));
    DayEvent e = timedEvent("e", 0, 1);
    e.location = QStringLiteral("Room 4, Building B");
    e.attendees = 3;
    EXPECT_EQ(DayRules::eventWhere(e), QStringLiteral("Desktop Calendar, Work \u00b7 Room 4 \u00b7 3 people"));
}
