#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace vetra {

class LocalCal;

// Time as milliseconds since 1970-01-01T00:00:00Z in a double (fractions survive).
namespace Clock {

// The current time. The only function of the logic module that reads the clock.
double now();
// An ISO-8601 date-time ("2024-09-05T14:07:00.250+05:30"); without a zone it is local time
// in the system's current zone. Nothing when malformed.
std::optional<double> parseISO(const QString& text);
// The same, reading a date-time without a zone in the given calendar's zone.
std::optional<double> parseISO(const QString& text, const LocalCal& cal);
// `parseISO` of the UTF-8 text, without making a string of it first (for readers of raw rows).
std::optional<double> parseIsoUtf8(QByteArrayView text);
// Days from 1970-01-01 to a proleptic Gregorian date; month and day are not range-checked.
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day);

} // namespace Clock

// A Gregorian calendar bound to one time zone, working in milliseconds since 1970. Copies
// share an immutable zone. Every operation is thread-safe.
class LocalCal {
public:
    struct Parts {
        qint64 year = 1970;
        qint64 month = 0; // 0 = January
        qint64 day = 1;
        qint64 hour = 0;
        qint64 minute = 0;
        qint64 second = 0;
        qint64 weekday = 0; // 0 = Sunday
        bool operator==(const Parts&) const = default;
    };

    // Gregorian in the process's current time zone, read afresh on every call.
    static LocalCal current();
    // Gregorian in the zone with this IANA identifier ("Europe/Berlin", "UTC"); an unknown
    // identifier gives UTC.
    explicit LocalCal(const QByteArray& timeZoneId);

    QByteArray timeZoneId() const;

    Parts parts(double ms) const;
    // Local components to an instant; out-of-range components carry as JavaScript's Date
    // constructor does (day 0 is the last day of the previous month). 0 when no date forms.
    double make(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second) const;
    // make() that reports a failure as nothing instead of 0.
    std::optional<double> tryMake(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                                  qint64 second) const;
    double startOfDay(double ms) const;
    // Local midnight of the date n calendar days after the instant's local date.
    double addDays(double ms, qint64 n) const;
    qint64 weekday(double ms) const { return parts(ms).weekday; }
    // "2024-09-05"
    QString dayString(double ms) const;
    // A stored date text by the ECMAScript date parser's rules: a bare date is UTC midnight,
    // a date-time without a zone is local, a zoned text is read as it stands.
    std::optional<double> parse(const std::optional<QString>& text) const;

    struct Zone;

private:
    explicit LocalCal(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
    std::shared_ptr<const Zone> zone_;
};

// Fixed English date and time texts in day-month order, whatever the user's locale.
namespace EnIN {

extern const std::array<QString, 7> weekdayShort; // "Sun" ... "Sat"
extern const std::array<QString, 12> monthShort;  // "Jan" ... "Sept" ... "Dec"

QString time(double ms, const LocalCal& cal);            // 2:07 pm
QString weekdayTime(double ms, const LocalCal& cal);     // Thu, 2:07 pm
QString dayMonth(double ms, const LocalCal& cal);        // 5 Sept
QString weekdayDayMonth(double ms, const LocalCal& cal); // Thu, 5 Sept
QString monthYear(double ms, const LocalCal& cal);       // Sept 2024
QString mediumShort(double ms, const LocalCal& cal);     // 5 Sept 2024, 2:07 pm

} // namespace EnIN

// ISO-8601 texts with milliseconds and "Z", as JavaScript's toISOString writes them.
namespace JSDate {

struct Civil {
    qint64 year;
    qint64 month; // 1-12
    qint64 day;
    bool operator==(const Civil&) const = default;
};

// The instants a JavaScript Date can hold: 100,000,000 days either side of 1970.
inline constexpr double kMaxMs = 8.64e15;
constexpr bool valid(double ms) { return ms >= -kMaxMs && ms <= kMaxMs; } // false for NaN too

// "2024-09-05T14:07:00.250Z"; years outside 0-9999 are written "+010000"/"-000001", as
// JavaScript does. An instant no Date can hold gives an empty text, where JavaScript throws.
QString iso(double ms);
std::optional<double> parse(const std::optional<QString>& text);
Civil civil(qint64 days);

} // namespace JSDate

// Clock texts that follow the user's 12- or 24-hour preference.
namespace WallClock {

// The locale that formats times, as every Linux program picks it: LC_ALL, then LC_TIME, then
// LANG, the first one set and not empty; the system locale when none is.
QLocale timeLocale();
// True when the locale's preferred hour pattern (skeleton "j") uses H or k.
bool uses24h(const QLocale& locale = timeLocale());
QString shortTime(double ms, bool use24, const LocalCal& cal); // 09:05 or 9:05
QString time(double ms, bool use24, const LocalCal& cal);      // 21:30 or 9:30 pm
QString dayShort(double ms, bool use24, const LocalCal& cal);  // Thu 21:30
// The time alone when the instant is less than 20 hours after now (the past included),
// else the weekday and the time.
QString when(double ms, double now, bool use24, const LocalCal& cal);
double nextMinute(double ms);

} // namespace WallClock

} // namespace vetra
