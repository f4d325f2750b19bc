#include "VetraCore/Support/Clock.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/HourCycle.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/ures.h>

namespace vetra {

struct LocalCal::Zone {
    QByteArray id;
    // Cloned per operation: an ICU calendar is mutable while it computes.
    std::unique_ptr<icu::Calendar> prototype;
};

namespace {

std::shared_ptr<const LocalCal::Zone> makeZone(icu::TimeZone* adopted) {
    auto zone = std::make_shared<LocalCal::Zone>();
    icu::UnicodeString id;
    adopted->getID(id);
    std::string utf8;
    id.toUTF8String(utf8);
    zone->id = QByteArray::fromStdString(utf8);
    UErrorCode status = U_ZERO_ERROR;
    auto* calendar = new icu::GregorianCalendar(adopted, status);
    if (U_FAILURE(status)) {
        delete calendar;
        calendar = new icu::GregorianCalendar(icu::TimeZone::getGMT()->clone(), status);
    }
    // Proleptic Gregorian: no switch to the Julian calendar in 1582.
    status = U_ZERO_ERROR;
    calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
    calendar->setLenient(true);
    zone->prototype.reset(calendar);
    return zone;
}

bool fitsInt32(qint64 v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two ASCII digits at `at`, or -1.
int twoDigits(QByteArrayView b, qsizetype at) {
    if (at + 1 >= b.size() || !isDigit(b[at]) || !isDigit(b[at + 1])) return -1;
    return (b[at] - '0') * 10 + (b[at + 1] - '0');
}

qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

QString twelveHour(const LocalCal::Parts& p) {
    const qint64 h = p.hour % 12 == 0 ? 12 : p.hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h)
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString twoByTwo(qint64 a, qint64 b) {
    return QStringLiteral("%1:%2").arg(a, 2, 10, QLatin1Char('0')).arg(b, 2, 10, QLatin1Char('0'));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Clock

namespace Clock {

double now() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    return static_cast<double>(duration_cast<microseconds>(since).count()) / 1000.0;
}

namespace {

// `cal` is only needed (and, when null, only built) for a text without a zone: most texts
// carry one, and building the process's calendar reads the zone database.
std::optional<double> parseIsoIn(QByteArrayView b, const LocalCal* cal) {
    if (b.size() < 19) return std::nullopt;
    auto digits = [&](qsizetype from, qsizetype count) -> std::optional<int> {
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (!isDigit(b[i])) return std::nullopt;
            v = v * 10 + (b[i] - '0');
        }
        return v;
    };
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (b[4] != '-' || b[7] != '-' || (b[10] != 'T' && b[10] != ' ') || b[13] != ':' || b[16] != ':')
        return std::nullopt;

    qsizetype p = 19;
    double fraction = 0;
    if (p < b.size() && b[p] == '.') {
        ++p;
        double weight = 100;
        while (p < b.size() && isDigit(b[p])) {
            fraction += (b[p] - '0') * weight;
            weight /= 10;
            ++p;
        }
    }

    if (p >= b.size()) {
        const auto local =
            (cal ? *cal : LocalCal::current()).tryMake(*year, *month - 1, *day, *hour, *minute, *second);
        if (!local) return std::nullopt;
        return *local + fraction;
    }

    int offsetMinutes = 0;
    if (b[p] == '+' || b[p] == '-') {
        const int sign = b[p] == '-' ? -1 : 1;
        const int hours = twoDigits(b, p + 1);
        if (hours < 0) return std::nullopt;
        qsizetype q = p + 3;
        if (q < b.size() && b[q] == ':') ++q;
        const int minutes = std::max(twoDigits(b, q), 0);
        offsetMinutes = sign * (hours * 60 + minutes);
    }

    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 24 || *minute > 59 || *second > 60)
        return std::nullopt;
    const double seconds = static_cast<double>(daysFromCivil(*year, *month, *day)) * 86400.0 +
                           *hour * 3600.0 + *minute * 60.0 + *second - offsetMinutes * 60.0;
    return seconds * 1000.0 + fraction;
}

} // namespace

std::optional<double> parseISO(const QString& text) { return parseIsoIn(text.toUtf8(), nullptr); }

std::optional<double> parseIsoUtf8(QByteArrayView text) { return parseIsoIn(text, nullptr); }

std::optional<double> parseISO(const QString& text, const LocalCal& cal) { return parseIsoIn(text.toUtf8(), &cal); }

qint64 daysFromCivil(qint64 year, qint64 month, qint64 day) {
    const qint64 y = month <= 2 ? year - 1 : year;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 mp = ((month + 9) % 12 + 12) % 12;
    const qint64 doy = (153 * mp + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace Clock

// ---------------------------------------------------------------------------------------------
// LocalCal

LocalCal LocalCal::current() {
    // Read afresh: the host zone (TZ, /etc/localtime) may change while the app runs.
    return LocalCal(makeZone(icu::TimeZone::detectHostTimeZone()));
}

LocalCal::LocalCal(const QByteArray& timeZoneId)
    : zone_(makeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId.toStdString())))) {
}

QByteArray LocalCal::timeZoneId() const { return zone_->id; }

LocalCal::Parts LocalCal::parts(double ms) const {
    std::unique_ptr<icu::Calendar> cal(zone_->prototype->clone());
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(ms, status);
    Parts p;
    if (U_FAILURE(status)) return p;
    auto field = [&](UCalendarDateFields f, qint64 fallback) -> qint64 {
        UErrorCode s = U_ZERO_ERROR;
        const int32_t v = cal->get(f, s);
        return U_FAILURE(s) ? fallback : v;
    };
    p.year = field(UCAL_EXTENDED_YEAR, 1970);
    p.month = field(UCAL_MONTH, 0);
    p.day = field(UCAL_DATE, 1);
    p.hour = field(UCAL_HOUR_OF_DAY, 0);
    p.minute = field(UCAL_MINUTE, 0);
    p.second = field(UCAL_SECOND, 0);
    p.weekday = field(UCAL_DAY_OF_WEEK, 1) - 1;
    return p;
}

std::optional<double> LocalCal::tryMake(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                                        qint64 second) const {
    for (qint64 v : {year, month, day, hour, minute, second})
        if (!fitsInt32(v)) return std::nullopt;
    std::unique_ptr<icu::Calendar> cal(zone_->prototype->clone());
    cal->clear();
    cal->set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(year));
    cal->set(UCAL_MONTH, static_cast<int32_t>(month));
    cal->set(UCAL_DATE, static_cast<int32_t>(day));
    cal->set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(hour));
    cal->set(UCAL_MINUTE, static_cast<int32_t>(minute));
    cal->set(UCAL_SECOND, static_cast<int32_t>(second));
    UErrorCode status = U_ZERO_ERROR;
    const UDate t = cal->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(t)) return std::nullopt;
    return std::floor(t / 1000.0) * 1000.0;
}

double LocalCal::make(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                      qint64 second) const {
    return tryMake(year, month, day, hour, minute, second).value_or(0);
}

double LocalCal::startOfDay(double ms) const {
    const Parts p = parts(ms);
    return make(p.year, p.month, p.day, 0, 0, 0);
}

double LocalCal::addDays(double ms, qint64 n) const {
    const Parts p = parts(ms);
    return make(p.year, p.month, p.day + n, 0, 0, 0);
}

QString LocalCal::dayString(double ms) const {
    const Parts p = parts(ms);
    return QStringLiteral("%1-%2-%3")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month + 1, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'));
}

std::optional<double> LocalCal::parse(const std::optional<QString>& text) const {
    if (!text) return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    if (bytes.size() == 10) return Clock::parseISO(*text + QStringLiteral("T00:00:00Z"), *this);
    if (bytes.size() > 19) {
        for (qsizetype i = 19; i < bytes.size(); ++i)
            if (bytes[i] == '+' || bytes[i] == '-' || bytes[i] == 'Z') return Clock::parseISO(*text, *this);
    }
    const auto utc = Clock::parseISO(*text + QLatin1Char('Z'), *this);
    if (!utc) return std::nullopt;
    static const LocalCal gmt(QByteArrayLiteral("UTC"));
    const Parts p = gmt.parts(*utc);
    const auto local = tryMake(p.year, p.month, p.day, p.hour, p.minute, p.second);
    if (!local) return std::nullopt;
    return *local + (*utc - std::floor(*utc / 1000.0) * 1000.0);
}

// ---------------------------------------------------------------------------------------------
// EnIN

namespace EnIN {

const std::array<QString, 7> weekdayShort = {
    QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
    QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat")};

const std::array<QString, 12> monthShort = {
    QStringLiteral("Jan"),  QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"),  QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sept"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};

namespace {
const QString& weekdayText(const LocalCal::Parts& p) {
    return weekdayShort[std::clamp<qint64>(p.weekday, 0, 6)];
}
const QString& monthText(const LocalCal::Parts& p) { return monthShort[std::clamp<qint64>(p.month, 0, 11)]; }
} // namespace

QString time(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return HourCycle::clock(p.hour, p.minute);
}

QString weekdayTime(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return weekdayText(p) + QStringLiteral(", ") + HourCycle::clock(p.hour, p.minute);
}

QString dayMonth(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return QString::number(p.day) + QLatin1Char(' ') + monthText(p);
}

QString weekdayDayMonth(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return weekdayText(p) + QStringLiteral(", ") + QString::number(p.day) + QLatin1Char(' ') + monthText(p);
}

QString monthYear(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return monthText(p) + QLatin1Char(' ') + QString::number(p.year);
}

QString mediumShort(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return QString::number(p.day) + QLatin1Char(' ') + monthText(p) + QLatin1Char(' ') +
           QString::number(p.year) + QStringLiteral(", ") + HourCycle::clock(p.hour, p.minute);
}

} // namespace EnIN

// ---------------------------------------------------------------------------------------------
// JSDate

namespace JSDate {

Civil civil(qint64 days) {
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

QString iso(double ms) {
    if (!valid(ms)) return {};
    const double seconds = std::floor(ms / 1000.0);
    const auto millis = static_cast<qint64>(std::floor(ms - seconds * 1000.0));
    const auto whole = static_cast<qint64>(seconds);
    const qint64 days = floorDiv(whole, 86400);
    const qint64 secondOfDay = whole - days * 86400;
    const Civil c = civil(days);
    // Written digit by digit: the day planner and the sync write thousands of stamps a pass,
    // where a formatted print costs more than all the rest of the work.
    char16_t out[32];
    int n = 0;
    const auto digits = [&](qint64 v, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out[n + i] = char16_t(u'0' + v % 10);
            v /= 10;
        }
        n += width;
    };
    if (c.year >= 0 && c.year <= 9999) {
        digits(c.year, 4);
    } else {
        out[n++] = c.year < 0 ? u'-' : u'+';
        digits(c.year < 0 ? -c.year : c.year, 6);
    }
    out[n++] = u'-';
    digits(c.month, 2);
    out[n++] = u'-';
    digits(c.day, 2);
    out[n++] = u'T';
    digits(secondOfDay / 3600, 2);
    out[n++] = u':';
    digits(secondOfDay % 3600 / 60, 2);
    out[n++] = u':';
    digits(secondOfDay % 60, 2);
    out[n++] = u'.';
    digits(millis, 3);
    out[n++] = u'Z';
    return QString(reinterpret_cast<const QChar*>(out), n);
}

std::optional<double> parse(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return Clock::parseISO(*text);
}

} // namespace JSDate

// ---------------------------------------------------------------------------------------------
// WallClock

namespace WallClock {

QLocale timeLocale() {
    // QLocale::system() answers from LC_ALL, LC_NUMERIC and LANG: a German clock under an
    // American LANG would read 12-hour.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        QString value = Env::value(QString::fromLatin1(name)).value_or(QString());
        if (value.isEmpty()) continue;
        // "de_DE.UTF-8@euro": the codeset and the modifier say nothing of the hour.
        value = value.section(u'@', 0, 0).section(u'.', 0, 0);
        if (value == QLatin1String("C") || value == QLatin1String("POSIX")) return QLocale::c();
        return QLocale(value);
    }
    return QLocale::system();
}

// The locale's preferred hour as the supplemental time data gives it for its language and
// region, then its region, then the world: the letter a pattern generator's "j" turns into.
// A generator would read (and keep mapped) over a megabyte of the locale's calendar data for
// that one letter.
bool uses24h(const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale(locale.name().toUtf8().constData());
    icuLocale.addLikelySubtags(status);
    const std::string language = icuLocale.getLanguage();
    const std::string region = icuLocale.getCountry();
    status = U_ZERO_ERROR;
    UResourceBundle* supplemental = ures_openDirect(nullptr, "supplementalData", &status);
    UResourceBundle* times = ures_getByKey(supplemental, "timeData", nullptr, &status);
    char16_t hour = u'h';
    for (const std::string& key : {language + '_' + region, region, std::string("001")}) {
        if (U_FAILURE(status) || key.empty() || key.back() == '_') continue;
        UErrorCode found = U_ZERO_ERROR;
        UResourceBundle* entry = ures_getByKey(times, key.c_str(), nullptr, &found);
        int32_t length = 0;
        const UChar* preferred = U_SUCCESS(found) ? ures_getStringByKey(entry, "preferred", &length, &found) : nullptr;
        ures_close(entry);
        if (U_SUCCESS(found) && preferred && length > 0) {
            hour = preferred[0];
            break;
        }
    }
    ures_close(times);
    ures_close(supplemental);
    return hour == u'H' || hour == u'k';
}

QString shortTime(double ms, bool use24, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    if (use24) return twoByTwo(p.hour, p.minute);
    const qint64 h = p.hour % 12 == 0 ? 12 : p.hour % 12;
    return QStringLiteral("%1:%2").arg(h).arg(p.minute, 2, 10, QLatin1Char('0'));
}

QString time(double ms, bool use24, const LocalCal& cal) {
    if (use24) {
        const auto p = cal.parts(ms);
        return twoByTwo(p.hour, p.minute);
    }
    return twelveHour(cal.parts(ms));
}

QString dayShort(double ms, bool use24, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    return EnIN::weekdayShort[std::clamp<qint64>(p.weekday, 0, 6)] + QLatin1Char(' ') +
           shortTime(ms, use24, cal);
}

QString when(double ms, double now, bool use24, const LocalCal& cal) {
    if (ms - now < 72'000'000.0) return time(ms, use24, cal);
    const auto p = cal.parts(ms);
    return EnIN::weekdayShort[std::clamp<qint64>(p.weekday, 0, 6)] + QLatin1Char(' ') + time(ms, use24, cal);
}

double nextMinute(double ms) { return (std::floor(ms / 60000.0) + 1) * 60000.0; }

} // namespace WallClock

} // namespace vetra
