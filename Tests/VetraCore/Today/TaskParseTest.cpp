#include "VetraCore/Today/DueWords.h"
#include "VetraCore/Today/TaskParse.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal kBerlin(QByteArrayLiteral("Europe/Berlin"));
const LocalCal kAuckland(QByteArrayLiteral("Pacific/Auckland"));
// Wednesday 16 December 2026, 10:00 in Berlin.
const double kWed = kBerlin.make(2026, 11, 16, 10, 0, 0);

double at(int y, int m, int d, int h = 0, int min = 0, const LocalCal& cal = kBerlin) {
    return cal.make(y, m - 1, d, h, min, 0);
}

} // namespace

TEST(TaskParse, Phrases) {
    struct Case {
        const char* phrase;
        double now;
        const char* title;
        std::optional<TaskDue> due;
    };
    const Case cases[] = {
        {"call mum tomorrow at 6", kWed, "call mum", TaskDue{at(2026, 12, 17, 18), true}},
        {"pay rent friday", kWed, "pay rent", TaskDue{at(2026, 12, 18), false}},
        {"standup wednesday", kWed, "standup", TaskDue{at(2026, 12, 23), false}},
        {"ship it tonight", kWed, "ship it", TaskDue{at(2026, 12, 16, 20), true}},
        {"ship it tonight at 9:30", kWed, "ship it", TaskDue{at(2026, 12, 16, 9, 30), true}},
        {"tea in half an hour", kWed, "tea", TaskDue{kWed + 1800000, true}},
        {"renew in 2 days", kWed, "renew", TaskDue{at(2026, 12, 18), false}},
        {"renew in a week", kWed, "renew", TaskDue{at(2026, 12, 23), false}},
        {"dentist 3 march", kWed, "dentist", TaskDue{at(2027, 3, 3), false}},
        {"party 31 nov", kWed, "party 31 nov", std::nullopt},
        {"lunch at noon", kWed, "lunch", TaskDue{at(2026, 12, 16, 12), true}},
        // A bare time already past today is tomorrow; with "today" it stays today.
        {"call 9am", kWed, "call", TaskDue{at(2026, 12, 17, 9), true}},
        {"call 9am today", kWed, "call", TaskDue{at(2026, 12, 16, 9), true}},
        {"today", kWed, "", TaskDue{at(2026, 12, 16), false}},
        {"due tomorrow, report", kWed, "report", TaskDue{at(2026, 12, 17), false}},
        // The night clocks go forward (Berlin, 29 March 2026): tomorrow at the same wall time.
        {"call at 22:30", at(2026, 3, 28, 23), "call", TaskDue{at(2026, 3, 29, 22, 30), true}},
        {"call at 22:30", at(2026, 10, 24, 23), "call", TaskDue{at(2026, 10, 25, 22, 30), true}},
    };
    for (const auto& c : cases) {
        const ParsedTask p = TaskParse::parse(QString::fromUtf8(c.phrase), c.now, kBerlin);
        EXPECT_EQ(p.title, QString::fromUtf8(c.title)) << c.phrase;
        EXPECT_EQ(p.due, c.due) << c.phrase << " got " << (p.due ? JSDate::iso(p.due->at).toStdString() : "none");
    }
}

TEST(TaskParse, TokensTagsPriorityRepeat) {
    const ParsedTask p = TaskParse::parse(QStringLiteral("water plants #Home #home #42 #garden/ !! every monday"), kWed, kBerlin);
    EXPECT_EQ(p.title, "water plants #42");
    EXPECT_EQ(p.tags, (QStringList{"home", "garden"}));
    EXPECT_EQ(p.priority, TaskPriority::med);
    EXPECT_EQ(p.repeat, TaskRepeat::week(1));
    EXPECT_EQ(p.due, (TaskDue{at(2026, 12, 21), false}));
    ASSERT_EQ(p.tokens.size(), 5);
    EXPECT_EQ(p.tokens[0].kind, TaskToken::Kind::tag);
    EXPECT_EQ(p.tokens[0].text, "#Home");
    EXPECT_EQ(p.tokens[0].start, 13);

    struct Prio {
        const char* phrase;
        std::optional<TaskPriority> want;
    };
    for (const Prio c : {Prio{"x !", TaskPriority::low}, Prio{"x !!!", TaskPriority::high}, Prio{"x p1", TaskPriority::high},
                         Prio{"wow! x", std::nullopt}})
        EXPECT_EQ(TaskParse::parse(QString::fromUtf8(c.phrase), kWed, kBerlin).priority, c.want) << c.phrase;
    // Two dates: the first wins and the second stays in the title.
    const ParsedTask two = TaskParse::parse(QStringLiteral("a tomorrow b friday"), kWed, kBerlin);
    EXPECT_EQ(two.title, "a b friday");
}

TEST(TaskParse, RepeatArithmetic) {
    // Every 31st, early in a 30-day month: the first falls on the 1st of the month after.
    const double nov2 = at(2026, 11, 2, 10);
    const ParsedTask p = TaskParse::parse(QStringLiteral("invoice every 31st"), nov2, kBerlin);
    EXPECT_EQ(p.repeat, TaskRepeat::month(31));
    EXPECT_EQ(p.due, (TaskDue{at(2026, 12, 1), false}));
    EXPECT_EQ(TaskParse::nextDue({at(2027, 1, 31), false}, TaskRepeat::month(31), at(2027, 1, 31), kBerlin),
              (TaskDue{at(2027, 2, 28), false}));
    // A weekly task completed three days early moves a week past its due day.
    EXPECT_EQ(TaskParse::nextDue({at(2026, 12, 19, 9), true}, TaskRepeat::week(6), kWed, kBerlin),
              (TaskDue{at(2026, 12, 26, 9), true}));
    // Weekdays skip the weekend; across the Auckland autumn change the hour stays.
    EXPECT_EQ(TaskParse::nextDue({at(2026, 4, 3, 9, 0, kAuckland), true}, TaskRepeat::weekdays(),
                                 at(2026, 4, 3, 10, 0, kAuckland), kAuckland),
              (TaskDue{at(2026, 4, 6, 9, 0, kAuckland), true}));
    EXPECT_EQ(TaskParse::clockHour(12, QStringLiteral("am")), 0);
    EXPECT_EQ(TaskParse::clockHour(12, QStringLiteral("p.m.")), 12);
    EXPECT_FALSE(TaskParse::clockHour(13, QStringLiteral("pm")));
}

TEST(DueWords, AucklandAndBerlin) {
    struct Case {
        const LocalCal* cal;
        double now;
        TaskDue due;
        const char* text;
        DueWords::Tone tone;
    };
    using T = DueWords::Tone;
    const double akSat = at(2026, 4, 4, 10, 0, kAuckland); // the day before daylight saving ends
    const double akSep = at(2026, 9, 26, 10, 0, kAuckland); // the day before it starts
    const Case cases[] = {
        {&kAuckland, akSat, {at(2026, 4, 5, 10, 0, kAuckland), true}, "Tomorrow 10 am", T::later},
        {&kAuckland, akSat, {at(2026, 4, 6, 0, 0, kAuckland), false}, "Monday", T::later},
        {&kAuckland, akSep, {at(2026, 9, 27, 0, 0, kAuckland), false}, "Tomorrow", T::later},
        {&kAuckland, akSep, {at(2026, 9, 28, 9, 0, kAuckland), true}, "Mon 9 am", T::later},
        {&kAuckland, at(2026, 9, 28, 9, 0, kAuckland), {at(2026, 9, 26, 0, 0, kAuckland), false}, "2 days late", T::late},
        {&kBerlin, kWed, {kWed - 20000, true}, "Now", T::soon},
        {&kBerlin, kWed, {kWed - 40000, true}, "Late, 9:59 am", T::late},
        {&kBerlin, at(2026, 12, 17, 0, 5), {at(2026, 12, 16, 23, 50), true}, "Yesterday 11:50 pm", T::late},
        {&kBerlin, at(2026, 12, 16, 13, 30), {at(2026, 12, 16, 15), true}, "Today 3 pm", T::today},
        {&kBerlin, at(2026, 12, 16, 14, 30), {at(2026, 12, 16, 15), true}, "in 30 min", T::soon},
        {&kBerlin, kWed, {at(2026, 12, 26, 9), true}, "Dec 26, 9 am", T::later},
        {&kBerlin, kWed, {at(2027, 1, 2), false}, "Jan 2 2027", T::later},
        {&kBerlin, at(2026, 3, 28, 12), {at(2026, 3, 30), false}, "Monday", T::later},
        {&kBerlin, at(2026, 3, 30, 12), {at(2026, 3, 29), false}, "Yesterday", T::late},
    };
    for (const auto& c : cases) {
        const auto d = DueWords::due(c.due, c.now, *c.cal);
        EXPECT_EQ(d.text, QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(d.tone, c.tone) << c.text;
    }
    QStringList ordinals;
    for (int n : {1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 31}) ordinals << DueWords::repeatWords(TaskRepeat::month(n)).mid(15);
    EXPECT_EQ(ordinals.join(','), "1st,2nd,3rd,4th,11th,12th,13th,21st,22nd,23rd,31st");
    EXPECT_EQ(DueWords::repeatWords(TaskRepeat::week(9)), "every Sat");
    EXPECT_EQ(DueWords::jsRound(2.5), 3);
    EXPECT_EQ(DueWords::jsRound(-2.5), -2);
    EXPECT_EQ(DueWords::jsRound(-2.6), -3);
}
