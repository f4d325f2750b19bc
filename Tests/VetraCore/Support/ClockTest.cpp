#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

#include <limits>
#include <QDateTime>
#include <QFile>
#include <memory>
#include <unicode/dtptngen.h>

using namespace vetra;
using vetra::test::ScopedEnv;

namespace {
// 2024-09-05T14:07:00Z
constexpr double sept5 = 1725545220000.0;
const LocalCal utc(QByteArrayLiteral("UTC"));
const LocalCal berlin(QByteArrayLiteral("Europe/Berlin"));
const LocalCal minus5(QByteArrayLiteral("Etc/GMT+5"));
} // namespace

TEST(ClockDaysFromCivil, KnownDays) {
    EXPECT_EQ(Clock::daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(Clock::daysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(Clock::daysFromCivil(1969, 12, 31), -1);
    EXPECT_EQ(Clock::daysFromCivil(2024, 2, 31), Clock::daysFromCivil(2024, 3, 2));
    EXPECT_EQ(Clock::daysFromCivil(2024, 3, 0), Clock::daysFromCivil(2024, 2, 29));
    EXPECT_EQ(Clock::daysFromCivil(1600, 1, 1), -135140);
}

TEST(ClockParseISO, ZonedTexts) {
    const std::pair<QString, std::optional<double>> cases[] = {
        {"2024-09-05T14:07:00Z", sept5},
        {"2024-09-05 14:07:00Z", sept5},
        {"2024-09-05T14:07:00.5Z", sept5 + 500},
        {"2024-09-05T14:07:00.123456Z", sept5 + 123.456},
        {"2024-09-05T19:37:00+05:30", sept5},
        {"2024-09-05T19:37:00+0530", sept5},
        {"2024-09-05T13:07:00-01", sept5},
        {"2024-09-05T14:07:00.000-00:00", sept5},
        {"2024-09-05T14:07:00Zjunk", sept5},
        {"2024-09-05T14:07:00+5:30", std::nullopt},
        {"2024-09-05T14:07Z", std::nullopt},
        {"2024-13-05T14:07:00Z", std::nullopt},
        {"2024-09-05X14:07:00Z", std::nullopt},
        {"2024-09-0a 14:07:00Z", std::nullopt},
        {"2024-02-31T00:00:00Z", 1709337600000.0}, // counted on: 2 March 2024
        {"2024-09-04T24:00:00Z", 1725494400000.0}, // midnight that starts 5 September
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto got = Clock::parseISO(text, utc);
        ASSERT_EQ(got.has_value(), expected.has_value()) << text.toStdString();
        if (expected) {
            EXPECT_NEAR(*got, *expected, 1e-6) << text.toStdString();
        }
    }
}

TEST(ClockParseISO, TextWithoutZoneIsLocal) {
    EXPECT_EQ(Clock::parseISO("2024-09-05T16:07:00", berlin), sept5);
    EXPECT_EQ(Clock::parseISO("2024-09-05 16:07:00.250", berlin), sept5 + 250);
    EXPECT_EQ(Clock::parseISO("2024-09-05T16:07:00.", berlin), sept5);
}

TEST(ClockParseISO, DefaultReadsTheProcessZone) {
    ScopedEnv tz("TZ", QByteArray("Europe/Berlin"));
    EXPECT_EQ(Clock::parseISO("2024-09-05T16:07:00"), sept5);
    EXPECT_EQ(JSDate::parse(QStringLiteral("2024-09-05T16:07:00")), sept5);
    EXPECT_EQ(JSDate::parse(std::nullopt), std::nullopt);
}

TEST(ClockNow, IsTheWallClock) {
    const double before = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    const double now = Clock::now();
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 60'000);
}

TEST(LocalCal, PartsInAZone) {
    const auto p = minus5.parts(0);
    EXPECT_EQ(p, (LocalCal::Parts{1969, 11, 31, 19, 0, 0, 3}));
    EXPECT_EQ(berlin.parts(sept5 + 999.9), (LocalCal::Parts{2024, 8, 5, 16, 7, 0, 4}));
}

TEST(LocalCal, MakeCarriesLikeJavaScriptDate) {
    EXPECT_EQ(berlin.make(2024, 1, 30, 9, 0, 0), berlin.make(2024, 2, 1, 9, 0, 0));
    EXPECT_EQ(berlin.parts(berlin.make(2024, 1, 30, 9, 0, 0)), (LocalCal::Parts{2024, 2, 1, 9, 0, 0, 5}));
    EXPECT_EQ(berlin.make(2024, 0, 0, 0, 0, 0), berlin.make(2023, 11, 31, 0, 0, 0));
    EXPECT_EQ(utc.make(2024, 12, 1, 0, 0, 0), utc.make(2025, 0, 1, 0, 0, 0));
    EXPECT_EQ(utc.make(2024, 0, 1, 24, 0, 0), utc.make(2024, 0, 2, 0, 0, 0));
    EXPECT_EQ(utc.make(2024, 2, -1, 0, 0, 0), utc.make(2024, 1, 28, 0, 0, 0));
    EXPECT_EQ(utc.make(2024, 8, 5, 14, 7, 0), sept5);
}

TEST(LocalCal, MidnightsAcrossDaylightSaving) {
    const double springDay = berlin.make(2024, 2, 31, 0, 0, 0); // clocks go forward that night
    EXPECT_EQ(berlin.addDays(springDay, 1) - springDay, 23 * 3600'000.0);
    const double autumnDay = berlin.make(2024, 9, 27, 0, 0, 0);
    EXPECT_EQ(berlin.addDays(autumnDay, 1) - autumnDay, 25 * 3600'000.0);
    const double lateEvening = berlin.make(2024, 8, 5, 23, 30, 0);
    EXPECT_EQ(berlin.addDays(lateEvening, 1) - lateEvening, 30 * 60'000.0);
    EXPECT_EQ(berlin.addDays(lateEvening, 0), berlin.startOfDay(lateEvening));
    EXPECT_EQ(berlin.addDays(lateEvening, -5), berlin.make(2024, 7, 31, 0, 0, 0));
}

TEST(LocalCal, DayStringIsTheLocalDate) {
    const double beforeMidnight = berlin.make(2024, 8, 5, 23, 59, 0); // 21:59 UTC
    EXPECT_EQ(berlin.dayString(beforeMidnight), "2024-09-05");
    const double justAfter = berlin.make(2024, 8, 6, 0, 30, 0); // still 5 September in UTC
    EXPECT_EQ(berlin.dayString(justAfter), "2024-09-06");
    EXPECT_EQ(utc.dayString(justAfter), "2024-09-05");
    EXPECT_EQ(berlin.weekday(justAfter), 5);
}

TEST(LocalCal, ParseByTheDateParserRules) {
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05")), 1725494400000.0);
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05T00:00:00")), berlin.make(2024, 8, 5, 0, 0, 0));
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05T14:07:00Z")), sept5);
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05T14:07:00.000-00:00")), sept5);
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05T14:07:00+05:30")), sept5 - 5.5 * 3600'000);
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05T16:07:00")), sept5);
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05 16:07:00")), sept5);
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05T16:07:00.250")), sept5 + 250);
    EXPECT_EQ(berlin.parse(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(berlin.parse(QStringLiteral("tomorrow")), std::nullopt);
    EXPECT_EQ(berlin.parse(QStringLiteral("2024-09-05T14:07")), std::nullopt);
    EXPECT_EQ(berlin.parse(std::nullopt), std::nullopt);
}

TEST(LocalCal, CurrentFollowsTheProcessZone) {
    {
        ScopedEnv tz("TZ", QByteArray("Asia/Kolkata"));
        EXPECT_EQ(LocalCal::current().parts(sept5).hour, 19);
    }
    ScopedEnv tz("TZ", QByteArray("UTC"));
    EXPECT_EQ(LocalCal::current().parts(sept5).hour, 14);
}

TEST(EnIN, Texts) {
    const double t = berlin.make(2024, 8, 5, 14, 7, 0);
    EXPECT_EQ(EnIN::time(t, berlin), "2:07 pm");
    EXPECT_EQ(EnIN::weekdayTime(t, berlin), "Thu, 2:07 pm");
    EXPECT_EQ(EnIN::dayMonth(t, berlin), "5 Sept");
    EXPECT_EQ(EnIN::weekdayDayMonth(t, berlin), "Thu, 5 Sept");
    EXPECT_EQ(EnIN::monthYear(t, berlin), "Sept 2024");
    EXPECT_EQ(EnIN::mediumShort(t, berlin), "5 Sept 2024, 2:07 pm");
    EXPECT_EQ(EnIN::monthYear(berlin.make(2024, 5, 1, 0, 0, 0), berlin), "Jun 2024");
    const std::pair<int, QString> clock[] = {{0, "12:00 am"},
                                             {5, "12:05 am"},
                                             {12 * 60, "12:00 pm"},
                                             {13 * 60 + 7, "1:07 pm"},
                                             {23 * 60 + 59, "11:59 pm"}};
    for (const auto& [minutes, text] : clock)
        EXPECT_EQ(EnIN::time(utc.make(2024, 0, 1, 0, minutes, 0), utc), text);
}

TEST(JSDate, IsoTexts) {
    EXPECT_EQ(JSDate::iso(sept5), "2024-09-05T14:07:00.000Z");
    EXPECT_EQ(JSDate::iso(sept5 + 250.9), "2024-09-05T14:07:00.250Z");
    EXPECT_EQ(JSDate::iso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(JSDate::iso(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(JSDate::iso(951782400000.0), "2000-02-29T00:00:00.000Z");
    EXPECT_EQ(Clock::parseISO(JSDate::iso(sept5 + 42), utc), sept5 + 42);
}

// The edges of what a Date holds, written as toISOString writes them; past them there is no text.
TEST(JSDate, IsoTextsAtTheEdgesOfTheRange) {
    const std::pair<double, const char*> cases[] = {
        {253402300799999.0, "9999-12-31T23:59:59.999Z"},
        {253402300800000.0, "+010000-01-01T00:00:00.000Z"},
        {-62167219200001.0, "-000001-12-31T23:59:59.999Z"},
        {8.64e15, "+275760-09-13T00:00:00.000Z"},
        {-8.64e15, "-271821-04-20T00:00:00.000Z"},
        {8.64e15 + 1, ""},
        {1e300, ""},
        {-std::numeric_limits<double>::infinity(), ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(JSDate::iso(ms), QString::fromLatin1(text)) << ms;
    EXPECT_EQ(Clock::parseISO(QStringLiteral("9999-12-31T23:59:59Z")), 253402300799000.0);
}

TEST(JSDate, CivilIsTheInverseOfDaysFromCivil) {
    for (qint64 days : {qint64(-719468), qint64(-1), qint64(0), qint64(11016), qint64(11017), qint64(19971),
                        qint64(2932896)}) {
        const auto c = JSDate::civil(days);
        EXPECT_EQ(Clock::daysFromCivil(c.year, c.month, c.day), days);
    }
    EXPECT_EQ(JSDate::civil(11017), (JSDate::Civil{2000, 3, 1}));
    EXPECT_EQ(JSDate::civil(-1), (JSDate::Civil{1969, 12, 31}));
}

TEST(WallClock, Texts) {
    const double late = utc.make(2024, 8, 5, 21, 30, 0);
    const double early = utc.make(2024, 8, 5, 0, 30, 0);
    EXPECT_EQ(WallClock::shortTime(late, true, utc), "21:30");
    EXPECT_EQ(WallClock::shortTime(late, false, utc), "9:30");
    EXPECT_EQ(WallClock::shortTime(early, false, utc), "12:30");
    EXPECT_EQ(WallClock::shortTime(early, true, utc), "00:30");
    EXPECT_EQ(WallClock::time(late, false, utc), "9:30 pm");
    EXPECT_EQ(WallClock::time(late, true, utc), "21:30");
    EXPECT_EQ(WallClock::dayShort(late, true, utc), "Thu 21:30");
    EXPECT_EQ(WallClock::dayShort(late, false, utc), "Thu 9:30");
}

TEST(WallClock, WhenShowsTheWeekdayFromTwentyHours) {
    const double now = utc.make(2024, 8, 5, 1, 30, 0);
    EXPECT_EQ(WallClock::when(now + 20 * 3600'000.0, now, true, utc), "Thu 21:30");
    EXPECT_EQ(WallClock::when(now + 20 * 3600'000.0 - 60'000, now, true, utc), "21:29");
    EXPECT_EQ(WallClock::when(now - 48 * 3600'000.0, now, false, utc), "1:30 am");
    EXPECT_EQ(WallClock::when(now + 20 * 3600'000.0, now, false, utc), "Thu 9:30 pm");
}

TEST(WallClock, NextMinute) {
    EXPECT_EQ(WallClock::nextMinute(120'000), 180'000);
    EXPECT_EQ(WallClock::nextMinute(120'001), 180'000);
    EXPECT_EQ(WallClock::nextMinute(179'999.5), 180'000);
}

namespace {
// Resident KiB of ICU's data file in this process.
qint64 icuDataResident() {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return -1;
    qint64 kib = 0;
    bool inData = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QByteArray first = line.left(line.indexOf(' '));
        if (first == "Rss:") {
            if (inData) kib += line.mid(4).trimmed().split(' ').value(0).toLongLong();
        } else if (first.contains('-') && !first.endsWith(':')) {
            inData = line.contains("/libicudata.so"); // a mapping's first line
        }
    }
    return kib;
}
} // namespace

// The hour cycle comes from the time data alone: reading it for five locales nothing read
// before takes in about 64 KiB of ICU's data (a pattern generator took 640).
TEST(WallClock, TheHourCycleReadsNoneOfALocalesCalendarData) {
    ASSERT_GT(icuDataResident(), 0) << "the map reads as the process's";
    (void)WallClock::uses24h(QLocale(QLocale::Swahili, QLocale::Kenya));
    const qint64 before = icuDataResident();
    for (const QLocale& locale : {QLocale(QLocale::Faroese, QLocale::FaroeIslands), QLocale(QLocale::Maltese, QLocale::Malta),
                                  QLocale(QLocale::Luxembourgish, QLocale::Luxembourg),
                                  QLocale(QLocale::Welsh, QLocale::UnitedKingdom), QLocale(QLocale::Icelandic, QLocale::Iceland)})
        (void)WallClock::uses24h(locale);
    EXPECT_LT(icuDataResident() - before, 256) << "KiB of ICU data came in";
}

// The same answer as a pattern generator's for every locale Qt knows.
TEST(WallClock, TheHourCycleIsThePatternGeneratorsForEveryLocale) {
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 300);
    for (const QLocale& locale : locales) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.name().toUtf8().constData()), status));
        ASSERT_TRUE(U_SUCCESS(status) && generator) << locale.name().toStdString();
        const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(u"j"), status);
        const bool generator24 = best.indexOf(u'H') >= 0 || best.indexOf(u'k') >= 0;
        EXPECT_EQ(WallClock::uses24h(locale), generator24) << locale.name().toStdString();
    }
}

TEST(WallClock, Uses24hFollowsTheLocale) {
    EXPECT_FALSE(WallClock::uses24h(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_TRUE(WallClock::uses24h(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_TRUE(WallClock::uses24h(QLocale(QLocale::English, QLocale::UnitedKingdom)));
}

// The hour follows the variable that formats times: LC_ALL over LC_TIME over LANG.
TEST(WallClock, Uses24hReadsLcAllThenLcTimeThenLang) {
    struct Case {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        bool use24;
    };
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", true},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", false},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", false},
        {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true},
        {"", "de_DE@euro", "en_US.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "de_DE.UTF-8", true},
    };
    for (const Case& c : cases) {
        const auto value = [](const char* v) -> std::optional<QByteArray> {
            if (!v) return std::nullopt;
            return QByteArray(v);
        };
        ScopedEnv all("LC_ALL", value(c.lcAll));
        ScopedEnv time("LC_TIME", value(c.lcTime));
        ScopedEnv lang("LANG", value(c.lang));
        // The process's environment is read once; the case's is read anew.
        Env::resetForTesting();
        EXPECT_EQ(WallClock::uses24h(), c.use24)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcTime ? c.lcTime : "-") << " " << (c.lang ? c.lang : "-");
    }
    Env::resetForTesting();
}
