// Cron texts find their next minute in named zones, across daylight-saving changes, and the
// trigger book fires, pauses, stores and lists triggers.
#include "VetraCore/Scheduler/TriggerBook.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal kBookBerlin(QByteArrayLiteral("Europe/Berlin"));
const LocalCal kBookAuckland(QByteArrayLiteral("Pacific/Auckland"));

double local(const LocalCal& cal, qint64 y, qint64 mon, qint64 d, qint64 h, qint64 m, qint64 s = 0, qint64 ms = 0) {
    return cal.make(y, mon - 1, d, h, m, s) + double(ms);
}

QList<int> fieldOf(const char* text, int lo, int hi) {
    const auto f = CronSpec::field(QString::fromUtf8(text), lo, hi);
    return f ? f->values() : QList<int>{-1};
}

double nextOf(const char* cron, double after, const LocalCal& cal) {
    const auto spec = CronSpec::parse(QString::fromUtf8(cron));
    if (!spec) return -1;
    return spec->next(after, cal).value_or(-2);
}

Trigger created(TriggerBook& book, const char* phrase, double now, const char* id = "t1") {
    return book.create(QStringLiteral("Water"), QString::fromUtf8(phrase), TriggerAction::reminder(QStringLiteral("Water the plants")),
                       QStringLiteral("Europe/Berlin"), QString::fromUtf8(id), now);
}

} // namespace

TEST(CronSpec, Fields) {
    struct Case {
        const char* text;
        int lo, hi;
        QList<int> values;
    } cases[] = {
        {"5/15", 0, 59, {5, 20, 35, 50}}, {"1-5/2", 0, 59, {1, 3, 5}}, {"1,,2", 0, 59, {1, 2}},
        {"1-2-3", 0, 59, {1, 2}},         {"+7", 0, 59, {7}},          {"*/20", 0, 59, {0, 20, 40}},
        {"10-5", 0, 59, {-1}},            {"60", 0, 59, {-1}},         {"*/0", 0, 59, {-1}},
        {"5/", 0, 59, {-1}},              {"-5", 0, 59, {-1}},         {"", 0, 59, {-1}},
        {"a", 0, 59, {-1}},               {"1/2/3", 0, 59, {-1}},
    };
    for (const auto& c : cases) EXPECT_EQ(fieldOf(c.text, c.lo, c.hi), c.values) << c.text;
}

TEST(CronSpec, WholeTexts) {
    EXPECT_TRUE(CronSpec::parse(QStringLiteral("0  9 * *   1-5")));
    for (const char* bad : {"0 9 * *", "0 9 * * 1 2", "0\t9 * * 1-5", "0 24 * * *", "0 9 32 * *", "0 9 * 13 *", "@once"})
        EXPECT_FALSE(CronSpec::parse(QString::fromUtf8(bad))) << bad;
    const auto sunday = CronSpec::parse(QStringLiteral("0 9 * * 7"));
    ASSERT_TRUE(sunday);
    EXPECT_EQ(sunday->weekdays.values(), QList<int>{0});
    EXPECT_EQ(CronSpec::parse(QStringLiteral("0 9 * * 0-7"))->weekdays.values(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(CronSpec::parse(QStringLiteral("0 9 */2 * *"))->daysAny);
}

TEST(CronSpec, NextMinuteInBerlin) {
    const LocalCal& b = kBookBerlin;
    struct Case {
        const char* cron;
        double after;
        double next;
    } cases[] = {
        // Friday 14 March 2025 9:00 to Monday 17 March.
        {"0 9 * * 1-5", local(b, 2025, 3, 14, 9, 0), local(b, 2025, 3, 17, 9, 0)},
        {"0 9 * * 1-5", local(b, 2025, 3, 17, 8, 59, 59), local(b, 2025, 3, 17, 9, 0)},
        {"0 9 * * 1-5", local(b, 2025, 3, 17, 9, 0), local(b, 2025, 3, 18, 9, 0)},
        {"*/15 * * * *", local(b, 2025, 3, 17, 10, 7, 30), local(b, 2025, 3, 17, 10, 15)},
        {"*/15 * * * *", local(b, 2025, 3, 17, 10, 15), local(b, 2025, 3, 17, 10, 30)},
        // The 13th or any Friday; the 13th only; Fridays only.
        {"0 0 13 * 5", local(b, 2025, 6, 1, 0, 0), local(b, 2025, 6, 6, 0, 0)},
        {"0 0 13 * *", local(b, 2025, 6, 1, 0, 0), local(b, 2025, 6, 13, 0, 0)},
        {"0 0 * * 5", local(b, 2025, 6, 7, 0, 0), local(b, 2025, 6, 13, 0, 0)},
        {"0 0 * * 7", local(b, 2025, 6, 1, 0, 0), local(b, 2025, 6, 8, 0, 0)},
        // Spring forward (30 March, 02:00 skipped): a daily 09:00 stays 09:00 on the wall clock,
        // and a 02:30 that does not exist that day fires the next day.
        {"0 9 * * *", local(b, 2025, 3, 29, 10, 0), local(b, 2025, 3, 30, 9, 0)},
        {"30 2 * * *", local(b, 2025, 3, 29, 3, 0), local(b, 2025, 3, 31, 2, 30)},
        // Fall back (26 October, 02:00-03:00 twice): 09:00 stays 09:00.
        {"0 9 * * *", local(b, 2025, 10, 25, 10, 0), local(b, 2025, 10, 26, 9, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSDate::iso(nextOf(c.cron, c.after, b)), JSDate::iso(c.next)) << c.cron << " after " << JSDate::iso(c.after).toStdString();
    // Across the spring change 09:00 local is an hour earlier in UTC than the day before.
    EXPECT_EQ(local(b, 2025, 3, 30, 9, 0) - local(b, 2025, 3, 29, 9, 0), 23 * 3'600'000.0);
}

TEST(CronSpec, RepeatedHourFiresOnce) {
    const LocalCal& b = kBookBerlin;
    const auto spec = CronSpec::parse(QStringLiteral("30 2 * * *"));
    const QList<double> runs = spec->nextRuns(2, local(b, 2025, 10, 26, 0, 0), b);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(b.parts(runs[0]).day, 26);
    EXPECT_EQ(b.parts(runs[0]).hour, 2);
    EXPECT_EQ(b.parts(runs[1]).day, 27);
    EXPECT_EQ(b.parts(runs[1]).hour, 2);
    EXPECT_EQ(b.parts(runs[1]).minute, 30);
}

TEST(CronSpec, NextMinuteInAuckland) {
    const LocalCal& a = kBookAuckland;
    // NZ daylight saving ends 6 April 2025 (03:00 back to 02:00) and starts 28 September
    // (02:00 on to 03:00).
    EXPECT_EQ(JSDate::iso(nextOf("0 9 * * 1-5", local(a, 2025, 4, 4, 9, 0), a)), JSDate::iso(local(a, 2025, 4, 7, 9, 0)));
    EXPECT_EQ(a.parts(nextOf("0 9 * * 1-5", local(a, 2025, 4, 4, 9, 0), a)).hour, 9);
    EXPECT_EQ(local(a, 2025, 4, 7, 9, 0) - local(a, 2025, 4, 4, 9, 0), (3 * 24 + 1) * 3'600'000.0);
    EXPECT_EQ(JSDate::iso(nextOf("15 2 * * *", local(a, 2025, 9, 27, 12, 0), a)), JSDate::iso(local(a, 2025, 9, 29, 2, 15)));
    EXPECT_EQ(JSDate::iso(nextOf("0 */6 * * *", local(a, 2025, 9, 28, 0, 30), a)), JSDate::iso(local(a, 2025, 9, 28, 6, 0)));
    // One text, two zones: the same wall time, different instants.
    EXPECT_NE(nextOf("0 9 * * *", 1.74e12, a), nextOf("0 9 * * *", 1.74e12, kBookBerlin));
}

TEST(CronSpec, DaysThatNeverComeGiveNothing) {
    const LocalCal& b = kBookBerlin;
    EXPECT_EQ(nextOf("0 0 31 2 *", local(b, 2025, 1, 1, 0, 0), b), -2);
    EXPECT_EQ(nextOf("0 0 29 2 *", local(b, 2025, 1, 1, 0, 0), b), -2);      // 2028 is past 400 days
    EXPECT_EQ(JSDate::iso(nextOf("0 0 29 2 *", local(b, 2027, 3, 1, 0, 0), b)), JSDate::iso(local(b, 2028, 2, 29, 0, 0)));
}

TEST(TriggerBook, OneTimeTriggerFiresOnceAndPausesItself) {
    const double now = local(kBookBerlin, 2025, 3, 12, 10, 0);
    TriggerBook book;
    const Trigger t = created(book, "in 20 minutes", now);
    EXPECT_EQ(t.cron, QStringLiteral("@once"));
    EXPECT_EQ(t.once, JSDate::iso(now + 1'200'000));
    EXPECT_EQ(t.nextRun, t.once);
    EXPECT_EQ(t.createdAt, JSDate::iso(now));
    EXPECT_EQ(book.nextDeadline(), now + 1'200'000);
    EXPECT_TRUE(book.fireDue(now + 1'199'999).isEmpty());
    const QList<Trigger> fired = book.fireDue(now + 1'200'000);
    ASSERT_EQ(fired.size(), 1);
    EXPECT_FALSE(fired[0].enabled);
    EXPECT_FALSE(fired[0].nextRun);
    EXPECT_EQ(fired[0].lastRun, JSDate::iso(now + 1'200'000));
    EXPECT_TRUE(book.fireDue(now + 9'000'000).isEmpty());
    EXPECT_EQ(book.listSentence(), QStringLiteral("Water the plants (paused)"));
    const auto json = toJSON(book.triggers[0]);
    EXPECT_TRUE((*json)[QStringLiteral("nextRun")]->isNull());
    book.resume(QStringLiteral("t1"), now + 9'000'000);
    EXPECT_EQ(book.fireDue(now + 9'000'000).size(), 1);
}

TEST(TriggerBook, RecurringTriggersAndTheBook) {
    const LocalCal& b = kBookBerlin;
    const double now = local(b, 2025, 3, 12, 8, 0);
    TriggerBook book;
    created(book, "every day at 9", now, "a");
    created(book, "every weekday at 9", now, "b");
    EXPECT_EQ(book.triggers[0].nextRun, JSDate::iso(local(b, 2025, 3, 12, 9, 0)));
    book.pause(QStringLiteral("b"), now);
    const QList<Trigger> fired = book.fireDue(local(b, 2025, 3, 12, 9, 0, 5));
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0].id, QStringLiteral("a"));
    EXPECT_EQ(fired[0].nextRun, JSDate::iso(local(b, 2025, 3, 13, 9, 0)));
    EXPECT_EQ(book.nextDeadline(), local(b, 2025, 3, 13, 9, 0));
    EXPECT_EQ(book.listSentence([&](const QString&) { return b; }),
              QStringLiteral("Water the plants, next at 13 Mar 2025, 9:00 am; Water the plants (paused)"));
    // Closed over several firings: counts from now, no catching up.
    book.load(local(b, 2025, 3, 20, 12, 0));
    EXPECT_EQ(book.triggers[0].nextRun, JSDate::iso(local(b, 2025, 3, 21, 9, 0)));
    book.remove(QStringLiteral("a"));
    ASSERT_EQ(book.triggers.size(), 1);
    EXPECT_FALSE(book.nextDeadline());
    EXPECT_EQ(TriggerBook().listSentence(), QStringLiteral("No triggers set."));
}

TEST(TriggerBook, RefusedCronTextsAreNeverDue) {
    TriggerBook book;
    const Trigger t = created(book, "every 0 minutes", 1.74e12);
    EXPECT_EQ(t.cron, QStringLiteral("*/0 * * * *"));
    EXPECT_FALSE(t.nextRun);
    EXPECT_FALSE(book.nextDeadline());
    EXPECT_EQ(book.listSentence(), QStringLiteral("Water the plants, next at not scheduled"));
    EXPECT_THROW(created(book, "whenever", 1.74e12, "x"), TriggerParseError);
    EXPECT_EQ(book.triggers.size(), 1);
}

TEST(TriggerBook, StoredRows) {
    TriggerBook book;
    created(book, "every day at 9", 1.74e12);
    const JSONValue row = *toJSON(book.triggers[0]);
    EXPECT_FALSE(row[QStringLiteral("once")]);
    EXPECT_TRUE(row[QStringLiteral("lastRun")]->isNull());
    EXPECT_EQ(fromJSON<Trigger>(row), book.triggers[0]);
    for (const char* key : {"enabled", "updatedAt", "action"}) {
        JSONObject o = row.members();
        o.remove(QString::fromUtf8(key));
        EXPECT_FALSE(fromJSON<Trigger>(JSONValue(o))) << key;
    }
    const TriggerAction numeric{QStringLiteral("reminder"), {{QStringLiteral("description"), 5}}};
    EXPECT_EQ(numeric.description(), std::nullopt);
}

TEST(TriggerPhrase, Preview) {
    const LocalCal& b = kBookBerlin;
    const double now = local(b, 2025, 3, 12, 10, 20);
    const auto once = TriggerPhrase::preview(QStringLiteral("in 20 minutes"), now, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(once.kind, TriggerPhrase::Preview::Kind::once);
    EXPECT_EQ(once.text, JSDate::iso(now + 1'200'000));
    const auto hourly = TriggerPhrase::preview(QStringLiteral("every hour ring the bell"), now, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(hourly.kind, TriggerPhrase::Preview::Kind::cron);
    EXPECT_EQ(hourly.next, (QStringList{JSDate::iso(local(b, 2025, 3, 12, 11, 0)), JSDate::iso(local(b, 2025, 3, 12, 12, 0)),
                                        JSDate::iso(local(b, 2025, 3, 12, 13, 0))}));
    const auto bad = TriggerPhrase::preview(QStringLiteral("every 0 minutes"), now, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(bad.kind, TriggerPhrase::Preview::Kind::failure);
    EXPECT_EQ(bad.text, QStringLiteral("Bad cron: */0 * * * *"));
}
