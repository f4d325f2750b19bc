#include "VetraCore/Day/Agenda.h"

#include "DayFixtures.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

const Agenda::EventRow* eventRow(const Agenda::Row& row) { return std::get_if<Agenda::EventRow>(&row); }

QStringList describe(const Agenda::Day& day) {
    QStringList out;
    for (const Agenda::Row& row : day.rows) {
        if (const auto* e = eventRow(row))
            out << e->event.id + QLatin1Char(':') + Agenda::rawValue(e->state);
        else
            out << QStringLiteral("free %1").arg(std::get<Agenda::FreeRow>(row).minutes);
    }
    return out;
}

} // namespace

TEST(Agenda, DaysAcrossClockChangesInBerlinAndAuckland) {
    struct Case {
        const char* what;
        LocalCal cal;
        const char* now;
        const char* nextMidnight;
        const char* dayAfter;
        const char* label2;
    };
    const Case cases[] = {
        {"Berlin springs forward: a 23-hour day", berlin(), "2025-03-30T08:00:00+02:00", "2025-03-31T00:00:00+02:00",
         "2025-04-01T00:00:00+02:00", "Tue 1"},
        {"Berlin falls back: a 25-hour day", berlin(), "2025-10-26T08:00:00+01:00", "2025-10-27T00:00:00+01:00",
         "2025-10-28T00:00:00+01:00", "Tue 28"},
        {"Auckland falls back: a 25-hour day", auckland(), "2025-04-06T08:00:00+12:00", "2025-04-07T00:00:00+12:00",
         "2025-04-08T00:00:00+12:00", "Tue 8"},
        {"Auckland springs forward: a 23-hour day", auckland(), "2025-09-28T08:00:00+13:00",
         "2025-09-29T00:00:00+13:00", "2025-09-30T00:00:00+13:00", "Tue 30"},
    };
    for (const Case& c : cases) {
        const double now = at(c.now);
        // A meeting late on the clock-change day, another early the next day.
        const double late = at(c.nextMidnight) - 3600000.0 * 2;
        const QList<DayEvent> events{timedEvent("late", late, late + 3600000.0),
                                     timedEvent("early", at(c.nextMidnight) + 3600000.0 * 9,
                                                at(c.nextMidnight) + 3600000.0 * 10)};
        const QList<Agenda::Day> days = Agenda::build(events, now, 3, c.cal);
        ASSERT_EQ(days.size(), 3) << c.what;
        EXPECT_EQ(days[1].date, at(c.nextMidnight)) << c.what;
        EXPECT_EQ(days[2].date, at(c.dayAfter)) << c.what;
        EXPECT_EQ(days[0].label, QStringLiteral("Today")) << c.what;
        EXPECT_EQ(days[1].label, QStringLiteral("Tomorrow")) << c.what;
        EXPECT_EQ(days[2].label, QString::fromLatin1(c.label2)) << c.what;
        // 09:00-20:00 with "late" inside it: the late event is next, the early one later.
        EXPECT_EQ(describe(days[0]), (QStringList{"free 660", "late:next"})) << c.what;
        EXPECT_EQ(describe(days[1]).first(), QStringLiteral("early:later")) << c.what;
        EXPECT_TRUE(days[2].rows.isEmpty()) << c.what << ": a later day without events has no gaps";
        EXPECT_EQ(*Agenda::nextChange(days, now, c.cal), at(c.nextMidnight) - 4 * 3600000.0)
            << c.what << ": the free span ends at 20:00";
        EXPECT_EQ(Agenda::atHour(days[1].date, 9, c.cal), at(c.nextMidnight) + 9 * 3600000.0) << c.what;
    }
}

TEST(Agenda, WhichEventsBelongToADay) {
    const LocalCal cal = berlin();
    const double now = at("2025-05-14T12:00:00+02:00");
    DayEvent overnight = timedEvent("overnight", at("2025-05-13T08:00:00+02:00"), at("2025-05-14T10:00:00+02:00"));
    DayEvent noEnd = timedEvent("noEnd", at("2025-05-13T08:00:00+02:00"), 0);
    noEnd.end = QStringLiteral("?");
    DayEvent running = timedEvent("running", at("2025-05-14T11:30:00+02:00"), at("2025-05-14T12:30:00+02:00"));
    DayEvent crossing = timedEvent("crossing", at("2025-05-14T23:00:00+02:00"), at("2025-05-15T09:30:00+02:00"));
    DayEvent tomorrowOpen = timedEvent("tomorrowOpen", at("2025-05-15T10:00:00+02:00"), 0);
    tomorrowOpen.end = QStringLiteral("?");
    const auto days = Agenda::build({overnight, noEnd, running, crossing, tomorrowOpen}, now, 2, cal);
    EXPECT_EQ(days[0].earlier, 1) << "the overnight event has ended";
    EXPECT_EQ(describe(days[0]), (QStringList{"running:now", "free 450", "crossing:next"}));
    EXPECT_EQ(describe(days[1]), (QStringList{"free 660", "tomorrowOpen:later"}))
        << "an event from the day before is not repeated; an unreadable end still gets a row";
}

TEST(Agenda, FreeGapsInsideWorkingHours) {
    const LocalCal cal = berlin();
    const double day = at("2025-05-14T00:00:00+02:00");
    const auto h = [&](double hours) { return day + hours * 3600000.0; };
    struct Case {
        const char* what;
        QList<DayEvent> events;
        double from;
        QList<Agenda::Span> want;
    };
    DayEvent allDay = timedEvent("all", h(0), h(24));
    allDay.allDay = true;
    DayEvent free = timedEvent("free", h(10), h(12));
    free.free = true;
    const Case cases[] = {
        {"nothing at 14:00", {}, h(14), {{h(14), h(20)}}},
        {"nothing at 20:30", {}, h(20.5), {}},
        {"before nine the day starts at nine", {}, h(7), {{h(9), h(20)}}},
        {"29 minutes is no gap, 30 is",
         {timedEvent("a", h(9), h(10)), timedEvent("b", h(10) + 29 * 60000.0, h(11)), timedEvent("c", h(11.5), h(20))},
         h(8),
         {{h(11), h(11.5)}}},
        {"touching spans merge", {timedEvent("a", h(10), h(11)), timedEvent("b", h(11), h(12))}, h(9), {{h(9), h(10)}, {h(12), h(20)}}},
        {"all-day and free events leave the time open", {allDay, free}, h(9), {{h(9), h(20)}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Agenda::freeGaps(c.events, day, c.from, 30, cal), c.want) << c.what;
}

TEST(Agenda, HeadsUpChoice) {
    const double start = at("2025-05-14T10:00:00+02:00");
    const DayEvent meeting = timedEvent("m", start, start + 1800000);
    const auto key = [&](int lead) { return Agenda::nudgeKey(meeting, lead); };
    struct Case {
        const char* what;
        const char* now;
        QSet<QString> announced;
        std::optional<int> lead;
        std::optional<double> firesAt;
    };
    const Case cases[] = {
        {"the ten-minute heads-up is due", "2025-05-14T09:52:00+02:00", {}, 10, start - 600000},
        {"after it, the five-minute one", "2025-05-14T09:52:00+02:00", {key(10)}, 5, start - 300000},
        {"late: only the most recent due lead", "2025-05-14T09:57:00+02:00", {}, 5, start - 300000},
        {"all given", "2025-05-14T09:59:30+02:00", {key(10), key(5), key(1)}, std::nullopt, std::nullopt},
        {"started", "2025-05-14T10:00:00+02:00", {}, std::nullopt, std::nullopt},
        {"half an hour ahead", "2025-05-14T09:30:00+02:00", {}, 10, start - 600000},
    };
    for (const Case& c : cases) {
        const auto got = Agenda::nextHeadsUp({meeting}, at(c.now), c.announced, Agenda::nudgeMins());
        EXPECT_EQ(got ? std::optional(got->lead) : std::nullopt, c.lead) << c.what;
        EXPECT_EQ(got ? std::optional(got->at) : std::nullopt, c.firesAt) << c.what;
    }
    DayEvent allDay = meeting;
    allDay.allDay = true;
    DayEvent free = meeting;
    free.free = true;
    EXPECT_FALSE(Agenda::nextHeadsUp({allDay, free}, at("2025-05-14T09:30:00+02:00"), {}, Agenda::nudgeMins()));
    EXPECT_EQ(Agenda::nudgeKey(meeting, 5), QStringLiteral("m@") + meeting.start + QStringLiteral("#5"));
    EXPECT_EQ(Agenda::headsUpMin(), 10);
}

TEST(Agenda, Texts) {
    const LocalCal cal = berlin();
    const double now = at("2025-05-14T09:00:00+02:00");
    EXPECT_EQ(Agenda::untilLabel(now + 29000, now, cal), QStringLiteral("In 1 min"));
    EXPECT_EQ(Agenda::untilLabel(now + 90 * 60000.0, now, cal), QStringLiteral("In 1 h 30 min"));
    EXPECT_EQ(Agenda::untilLabel(now + 120 * 60000.0, now, cal), QStringLiteral("In 2 h"));
    EXPECT_EQ(Agenda::untilLabel(now + 719 * 60000.0, now, cal), QStringLiteral("In 11 h 59 min"));
    EXPECT_EQ(Agenda::untilLabel(now + 720 * 60000.0, now, cal), QStringLiteral("9:00 pm"));
    EXPECT_EQ(Agenda::nudgeWords(now + 30000, now, cal), QStringLiteral("Starting now, at 9:00 am"));
    EXPECT_EQ(Agenda::nudgeWords(now + 31000, now, cal), QStringLiteral("In 1 min, at 9:00 am"));
    EXPECT_EQ(Agenda::durationLabel(45), QStringLiteral("45 min"));
    EXPECT_EQ(Agenda::durationLabel(0), QStringLiteral("0 min"));
    DayEvent e = timedEvent("e", now + 3600000, now + 5400000);
    e.location = QStringLiteral("Room 4, Building B");
    EXPECT_EQ(Agenda::place(e), QStringLiteral("Room 4"));
    e.location = QStringLiteral("https://zoom.us/j/1");
    EXPECT_EQ(Agenda::place(e), QString());
    EXPECT_EQ(Agenda::whenWords(e, Agenda::EventState::later, now, cal), QStringLiteral("10:00 am to 10:30 am"));
    EXPECT_EQ(Agenda::whenWords(e, Agenda::EventState::now, now, cal), QStringLiteral("Now, until 10:30 am"));
    EXPECT_EQ(Agenda::whenWords(e, Agenda::EventState::next, now, cal), QStringLiteral("In 1 h, at 10:00 am"));
}
