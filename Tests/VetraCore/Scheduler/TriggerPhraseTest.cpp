// Schedule phrases become cron texts or one instant in the zone they are read in.
#include "VetraCore/Scheduler/TriggerPhrase.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const QString kBerlin = QStringLiteral("Europe/Berlin");

// 2025-03-12 (a Wednesday) at the given local time in Berlin.
double berlinAt(qint64 day, qint64 hour, qint64 minute, qint64 second = 0) {
    return LocalCal(QByteArrayLiteral("Europe/Berlin")).make(2025, 2, day, hour, minute, second);
}

QString cronOf(const char* phrase) { return TriggerPhrase::parse(QString::fromUtf8(phrase), 0, kBerlin).text; }

QString failureOf(const char* phrase, double now = 0) {
    try {
        TriggerPhrase::parse(QString::fromUtf8(phrase), now, kBerlin);
    } catch (const TriggerParseError& e) {
        return e.message();
    }
    return QStringLiteral("(parsed)");
}

} // namespace

TEST(TriggerPhrase, RecurringPhrases) {
    struct Case {
        const char* phrase;
        const char* cron;
    } cases[] = {
        {"every weekday at 9", "0 9 * * 1-5"},
        {"every weekend at 10am", "0 10 * * 0,6"},
        {"every day at 7:30", "30 7 * * *"},
        {"every fri, mon and fri at noon", "0 12 * * 1,5"},
        {"every 15 minutes", "*/15 * * * *"},
        {"every 15 min between 9am and 6pm", "*/15 9-18 * * *"},
        {"every 2 hours between 9 and 5", "0 9-17/2 * * *"},
        {"every 3 hours", "0 */3 * * *"},
        {"every 1 minute", "*/1 * * * *"},
        {"every minute", "* * * * *"},
        {"every hour", "0 * * * *"},
        {"every 0 minutes", "*/0 * * * *"},
        {"every 2 hours between 9 and 30", "0 9-30/2 * * *"},
        {"EVERY   Weekday AT 9", "0 9 * * 1-5"},
    };
    for (const auto& c : cases) {
        const ParsedTrigger p = TriggerPhrase::parse(QString::fromUtf8(c.phrase), 0, kBerlin);
        EXPECT_EQ(p.kind, ParsedTrigger::Kind::cron) << c.phrase;
        EXPECT_EQ(p.text, QString::fromUtf8(c.cron)) << c.phrase;
        EXPECT_EQ(p.tz, kBerlin);
    }
}

TEST(TriggerPhrase, OneTimePhrases) {
    const double wed1000 = berlinAt(12, 10, 0, 17);
    const double wed2030 = berlinAt(12, 20, 30);
    struct Case {
        const char* phrase;
        double now;
        double at;
    } cases[] = {
        {"in 20 minutes", wed1000, wed1000 + 1'200'000},
        {"in 2 hrs", wed1000, wed1000 + 7'200'000},
        {"in 0 minutes", wed1000, wed1000},
        {"at 8 tonight", wed1000, berlinAt(12, 20, 0)},
        {"tonight at 8", wed2030, berlinAt(13, 20, 0)},
        {"at 8 tonight", berlinAt(12, 20, 0), berlinAt(13, 20, 0)},
        {"tonight at 12", wed1000, berlinAt(12, 12, 0)},
        {"tonight at 9am", berlinAt(12, 8, 0), berlinAt(12, 9, 0)},
        {"at midnight", wed1000, berlinAt(13, 0, 0)},
        {"at noon", wed1000, berlinAt(12, 12, 0)},
        {"at noon", wed2030, berlinAt(13, 12, 0)},
        {"tomorrow 6:30", wed1000, berlinAt(13, 6, 30)},
        {"tomorrow at 6:30pm", wed1000, berlinAt(13, 18, 30)},
        {"next wednesday", wed1000, berlinAt(19, 9, 0)},
        {"next friday at 17:30", wed1000, berlinAt(14, 17, 30)},
        {"at 13pm", wed1000, berlinAt(12, 13, 0)},
        {"at 9 pm", wed1000, berlinAt(12, 21, 0)},
    };
    for (const auto& c : cases) {
        const ParsedTrigger p = TriggerPhrase::parse(QString::fromUtf8(c.phrase), c.now, kBerlin);
        EXPECT_EQ(p.kind, ParsedTrigger::Kind::once) << c.phrase;
        EXPECT_EQ(p.text, JSDate::iso(c.at)) << c.phrase;
    }
}

TEST(TriggerPhrase, FailuresQuoteWhatCouldNotBeRead) {
    struct Case {
        const char* phrase;
        const char* message;
    } cases[] = {
        {"in 1.5 hours", "Could not parse phrase: \"in 1.5 hours\""},
        {"everyday at 9", "Could not parse phrase: \"everyday at 9\""},
        {"tomorrow morning", "Could not parse time in phrase: \"tomorrow morning\""},
        {"at 24", "Could not parse time in phrase: \"at 24\""},
        {"at 7:60", "Could not parse time in phrase: \"at 7:60\""},
        {"at 9:5", "Could not parse time in phrase: \"at 9:5\""},
        {"at 123", "Could not parse time in phrase: \"at 123\""},
        {"next week", "Unknown day: \"week\""},
        {"next funday at 25", "Unknown day: \"funday\""},
        {"every day", "Could not parse recurring phrase: \"every day\""},
        {"every funday at 9", "Could not parse day scope in phrase: \"every funday at 9\""},
        {"every funday at 99", "Could not parse time in phrase: \"every funday at 99\""},
        {"every 2 hours between 9 and 5 and 7", "Could not parse between-range: \"9 and 5 and 7\""},
        {"every 2 hours between nine and 5", "Could not parse hour: \"nine\""},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.phrase), QString::fromUtf8(c.message)) << c.phrase;
}

TEST(TriggerPhrase, SplitTakesTheLongestSchedule) {
    struct Case {
        const char* text;
        const char* schedule;
        const char* action;
    } cases[] = {
        {"every weekday at 9 turn on the geyser", "every weekday at 9", "turn on the geyser"},
        {"at 8 tonight call mom", "at 8 tonight", "call mom"},
        {"  Every  Weekday at 9   Water the plants ", "Every Weekday at 9", "Water the plants"},
        {"in 20 minutes", "in 20 minutes", "in 20 minutes"},
        {"hello", "hello", "hello"},
        {"water the plants", "water the plants", "water the plants"},
    };
    for (const auto& c : cases) {
        const auto s = TriggerPhrase::split(QString::fromUtf8(c.text), berlinAt(12, 10, 0), kBerlin);
        EXPECT_EQ(s.schedule, QString::fromUtf8(c.schedule)) << c.text;
        EXPECT_EQ(s.action, QString::fromUtf8(c.action)) << c.text;
    }
}

TEST(TriggerPhrase, ZonesChangeInstantsNotCronTexts) {
    const double now = berlinAt(12, 10, 0);
    EXPECT_EQ(cronOf("every day at 7:30"), TriggerPhrase::parse(QStringLiteral("every day at 7:30"), now,
                                                                QStringLiteral("Pacific/Auckland")).text);
    const auto berlin = TriggerPhrase::parse(QStringLiteral("tomorrow at 7"), now, kBerlin);
    const auto auckland = TriggerPhrase::parse(QStringLiteral("tomorrow at 7"), now, QStringLiteral("Pacific/Auckland"));
    EXPECT_NE(berlin.text, auckland.text);
    EXPECT_EQ(TriggerPhrase::zoneCal(QStringLiteral("Not/AZone")).timeZoneId(), LocalCal::current().timeZoneId());
    EXPECT_EQ(TriggerPhrase::zoneCal(kBerlin).timeZoneId(), QByteArrayLiteral("Europe/Berlin"));
}

TEST(TriggerPhrase, NewTriggersReadInTheSystemZone) {
    EXPECT_EQ(defaultTriggerTZ().toUtf8(), LocalCal::current().timeZoneId());
}
