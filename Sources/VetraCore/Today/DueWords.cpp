#include "VetraCore/Today/DueWords.h"

#include "VetraCore/Support/EnumText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vetra::DueWords {

namespace dueWordsDetail {

constexpr EnumRow<Tone> kTones[] = {{Tone::late, "late"}, {Tone::soon, "soon"}, {Tone::today, "today"}, {Tone::later, "later"}};
const std::array<const char*, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::array<const char*, 7> kLongDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString dayName(const std::array<const char*, 7>& names, qint64 d) {
    return QString::fromLatin1(names[static_cast<size_t>(std::clamp<qint64>(d, 0, 6))]);
}

QString ordinal(qint64 n) {
    const qint64 tens = n % 100;
    if (tens >= 11 && tens <= 13) return QString::number(n) + QStringLiteral("th");
    switch (n % 10) {
    case 1:
        return QString::number(n) + QStringLiteral("st");
    case 2:
        return QString::number(n) + QStringLiteral("nd");
    case 3:
        return QString::number(n) + QStringLiteral("rd");
    default:
        return QString::number(n) + QStringLiteral("th");
    }
}

Due future(qint64 diff, const QString& c, bool time, double at, double now, const LocalCal& cal) {
    if (diff == 1) return {QStringLiteral("Tomorrow") + c, Tone::later};
    if (diff == 0) return {QStringLiteral("Today") + c, Tone::today};
    if (diff >= 2 && diff <= 6) {
        const qint64 wd = cal.parts(at).weekday;
        return {time ? dayName(kShortDays, wd) + c : dayName(kLongDays, wd), Tone::later};
    }
    return {dateWords(at, now, cal) + (time ? QStringLiteral(",") + c : QString()), Tone::later};
}

} // namespace dueWordsDetail

using namespace dueWordsDetail;

QString rawValue(Tone tone) { return QString::fromLatin1(enumText(kTones, tone)); }
std::optional<Tone> parseTone(const QString& raw) { return enumFromText(kTones, raw.toStdString()); }

qint64 jsRound(double x) { return static_cast<qint64>(std::floor(x + 0.5)); }

QString clock(double ms, const LocalCal& cal) {
    const auto p = cal.parts(ms);
    const qint64 h = p.hour % 12 == 0 ? 12 : p.hour % 12;
    QString out = QString::number(h);
    if (p.minute != 0) out += QString::asprintf(":%02lld", p.minute);
    return out + (p.hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

QString dateWords(double at, double now, const LocalCal& cal) {
    const auto a = cal.parts(at);
    QString out = QString::fromLatin1(kShortMonths[static_cast<size_t>(std::clamp<qint64>(a.month, 0, 11))]) + ' ' +
                  QString::number(a.day);
    if (a.year != cal.parts(now).year) out += ' ' + QString::number(a.year);
    return out;
}

// Counted between local dates, not by dividing local midnights by a day's milliseconds:
// a day of 23 or 25 hours, or a zone far from UTC, cannot shift the count.
qint64 dayDistance(double at, double now, const LocalCal& cal) {
    const auto a = cal.parts(at);
    const auto n = cal.parts(now);
    return Clock::daysFromCivil(a.year, a.month + 1, a.day) - Clock::daysFromCivil(n.year, n.month + 1, n.day);
}

Due due(const TaskDue& d, double now, const LocalCal& cal) {
    const qint64 diff = dayDistance(d.at, now, cal);
    if (d.time) {
        const QString c = ' ' + clock(d.at, cal);
        const qint64 mins = jsRound((d.at - now) / 60000);
        if (mins == 0) return {QStringLiteral("Now"), Tone::soon};
        if (mins >= 1 && mins <= 59) return {QStringLiteral("in ") + QString::number(mins) + QStringLiteral(" min"), Tone::soon};
        if (mins >= 60) return future(diff, c, true, d.at, now, cal);
        if (diff == -1) return {QStringLiteral("Yesterday") + c, Tone::late};
        if (diff == 0) return {QStringLiteral("Late, ") + clock(d.at, cal), Tone::late};
        return {QString::number(-diff) + QStringLiteral(" days late"), Tone::late};
    }
    if (diff >= 0) return future(diff, QString(), false, d.at, now, cal);
    if (diff == -1) return {QStringLiteral("Yesterday"), Tone::late};
    return {QString::number(-diff) + QStringLiteral(" days late"), Tone::late};
}

QString repeatWords(const TaskRepeat& rule) {
    switch (rule.every) {
    case TaskRepeat::Every::week:
        return QStringLiteral("every ") + dayName(kShortDays, rule.value);
    case TaskRepeat::Every::month:
        return QStringLiteral("monthly on the ") + ordinal(rule.value);
    case TaskRepeat::Every::day:
        return QStringLiteral("every day");
    case TaskRepeat::Every::weekday:
        return QStringLiteral("weekdays");
    }
    return {};
}

QString priorityWord(TaskPriority priority) {
    switch (priority) {
    case TaskPriority::high:
        return QStringLiteral("High");
    case TaskPriority::med:
        return QStringLiteral("Medium");
    case TaskPriority::low:
        return QStringLiteral("Low");
    }
    return {};
}

} // namespace vetra::DueWords
