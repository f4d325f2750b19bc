#include "VetraCore/Reminders/RemindersRules.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Support/JSRegex.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

constexpr EnumRow<RemindersAccess> kRemindersAccess[] = {{RemindersAccess::unasked, "unasked"},
                                                         {RemindersAccess::restricted, "restricted"},
                                                         {RemindersAccess::denied, "denied"},
                                                         {RemindersAccess::granted, "granted"},
                                                         {RemindersAccess::writeOnly, "writeOnly"}};

const JSRegex& qaRelRe() {
    static const JSRegex re(QStringLiteral(R"(\s(?:in\s+)(\d{1,3})\s*(m|mins?|minutes?|h|hrs?|hours?)\b)"), QStringLiteral("i"));
    return re;
}
const JSRegex& qaTomorrowRe() {
    static const JSRegex re(QStringLiteral(R"(\s(tomorrow|tmrw|tmr)\b)"), QStringLiteral("i"));
    return re;
}
const JSRegex& qaTodayRe() {
    static const JSRegex re(QStringLiteral(R"(\s(today)\b)"), QStringLiteral("i"));
    return re;
}
const JSRegex& qaTonightRe() {
    static const JSRegex re(QStringLiteral(R"(\s(tonight)\b)"), QStringLiteral("i"));
    return re;
}
const JSRegex& qaClock1() {
    static const JSRegex re(QStringLiteral(R"(\s(?:at\s+)?(\d{1,2})(?::|\.)(\d{2})\s*(am|pm|a\.m\.|p\.m\.)?(?=\s))"),
                            QStringLiteral("i"));
    return re;
}
const JSRegex& qaClock2() {
    static const JSRegex re(QStringLiteral(R"(\s(?:at\s+)?(\d{1,2})\s*(am|pm|a\.m\.|p\.m\.)(?=\s))"), QStringLiteral("i"));
    return re;
}
const JSRegex& qaClock3() {
    static const JSRegex re(QStringLiteral(R"(\sat\s+(\d{1,2})(?=\s))"), QStringLiteral("i"));
    return re;
}
const JSRegex& qaTwoDigits() {
    static const JSRegex re(QStringLiteral(R"(^\d{2}$)"));
    return re;
}
const JSRegex& qaDangling() {
    static const JSRegex re(QStringLiteral(R"(\s+(at|by|on)\s*$)"), QStringLiteral("i"));
    return re;
}
const JSRegex& qaDoubleSpace() {
    static const JSRegex re(QStringLiteral(R"(\s{2,})"));
    return re;
}
const JSRegex& qaWsRun() {
    static const JSRegex re(QStringLiteral(R"(\s+)"));
    return re;
}

double qaUnitMs(const QString& unit) {
    const QString u = unit.toLower();
    if (u == u"h" || u == u"hr" || u == u"hrs" || u == u"hour" || u == u"hours") return 3600000;
    return 60000;
}

// Cuts the first match out of the working text, leaving one space in its place.
std::optional<QList<std::optional<QString>>> qaTake(const JSRegex& re, QString& text) {
    const auto m = re.first(text);
    if (!m) return std::nullopt;
    text.replace(m->index, m->length, QStringLiteral(" "));
    return m->groups;
}

} // namespace

QString rawValue(RemindersAccess access) { return rawText(kRemindersAccess, access); }
std::optional<RemindersAccess> parseRemindersAccess(const QString& raw) { return parseText(kRemindersAccess, raw); }

RemindersAccess remindersAccessOf(int status) {
    switch (status) {
    case 1:
        return RemindersAccess::restricted;
    case 2:
        return RemindersAccess::denied;
    case 3:
        return RemindersAccess::granted;
    case 4:
        return RemindersAccess::writeOnly;
    default:
        return RemindersAccess::unasked;
    }
}

namespace RemindersRules {

Split split(const QList<ReminderItem>& items, double now, const LocalCal& cal) {
    // The next local midnight ends today, so a 23- or 25-hour day of a clock change is whole.
    const double t0 = cal.startOfDay(now);
    const double t1 = cal.addDays(t0, 1);
    Split out;
    for (const ReminderItem& item : items) {
        if (jsTrimmed(item.title).isEmpty() || !item.due) continue;
        if (*item.due >= t0 && *item.due < t1)
            out.today.append(item);
        else if (*item.due < t0)
            out.overdue.append(item);
    }
    std::stable_sort(out.today.begin(), out.today.end(), [](const ReminderItem& a, const ReminderItem& b) {
        if (a.hasTime != b.hasTime) return a.hasTime;
        return *a.due < *b.due;
    });
    std::stable_sort(out.overdue.begin(), out.overdue.end(),
                     [](const ReminderItem& a, const ReminderItem& b) { return *a.due > *b.due; });
    return out;
}

QString tidy(const QString& text) {
    QString out = text;
    if (const auto m = qaDangling().first(out)) out.remove(m->index, m->length);
    out = qaDoubleSpace().replace(out, QStringLiteral(" "));
    return jsTrimmed(out).left(200);
}

ParsedQuickAdd parseQuickAdd(const QString& text, double now, const LocalCal& cal) {
    const LocalCal::Parts parts = cal.parts(now);
    const auto dateAt = [&](qint64 offset, qint64 hour, qint64 minute) {
        return cal.make(parts.year, parts.month, parts.day + offset, hour, minute, 0);
    };
    QString work = QLatin1Char(' ') + jsTrimmed(qaWsRun().replace(text, QStringLiteral(" "))) + QLatin1Char(' ');
    const auto titleFrom = [&](const QString& w) {
        const QString t = tidy(jsTrimmed(w));
        return t.isEmpty() ? tidy(text) : t;
    };

    if (const auto rel = qaTake(qaRelRe(), work)) {
        const double n = rel->value(1).value_or(QStringLiteral("0")).toDouble();
        const double unit = rel->value(2) ? qaUnitMs(*rel->value(2)) : 60000;
        QString title = jsTrimmed(work);
        if (title.isEmpty()) title = text;
        return {tidy(title), now + n * unit, std::nullopt};
    }

    bool dayGiven = false, tonight = false;
    qint64 plusDays = 0;
    if (qaTake(qaTomorrowRe(), work)) {
        dayGiven = true;
        plusDays = 1;
    } else if (qaTake(qaTodayRe(), work)) {
        dayGiven = true;
        plusDays = 0;
    }
    if (qaTake(qaTonightRe(), work)) {
        dayGiven = true;
        plusDays = 0;
        tonight = true;
    }

    std::optional<double> at;
    auto clock = qaTake(qaClock1(), work);
    if (!clock) clock = qaTake(qaClock2(), work);
    if (!clock) clock = qaTake(qaClock3(), work);
    if (!clock) {
        if (tonight) at = dateAt(0, 20, 0);
    } else {
        const qint64 hour = clock->value(1).value_or(QStringLiteral("0")).toLongLong();
        qint64 minute = 0;
        std::optional<QString> meridiem;
        const auto g2 = clock->value(2);
        if (g2 && qaTwoDigits().test(*g2)) {
            minute = g2->toLongLong();
            meridiem = clock->value(3);
        } else if (g2) {
            meridiem = g2;
        }
        if (meridiem) meridiem = meridiem->toLower().remove(QLatin1Char('.'));
        if (hour <= 23 && minute <= 59) {
            std::optional<qint64> fixedHour;
            if (meridiem) {
                qint64 h = hour;
                if (*meridiem == u"pm" && hour <= 11) h = hour + 12;
                else if (*meridiem == u"am" && hour == 12) h = 0;
                fixedHour = h;
            } else if (hour == 0 || hour >= 13) {
                fixedHour = hour;
            } else if (tonight && hour <= 11) {
                at = dateAt(0, hour + 12, minute);
            } else if (!dayGiven) {
                const double candidates[] = {dateAt(0, hour, minute), dateAt(0, hour + 12, minute),
                                             dateAt(0, hour + 24, minute)};
                at = candidates[2];
                for (double c : candidates)
                    if (c > now) {
                        at = c;
                        break;
                    }
            } else {
                const qint64 h = hour <= 6 ? hour + 12 : hour;
                at = dateAt(plusDays, h, minute);
            }
            if (fixedHour) {
                at = dateAt(dayGiven ? plusDays : 0, *fixedHour, minute);
                if (!dayGiven && *at <= now) at = dateAt(0, *fixedHour + 24, minute);
            }
        }
    }

    ParsedQuickAdd out;
    out.title = titleFrom(work);
    out.at = at;
    if (!at && dayGiven) out.day = dateAt(plusDays, 0, 0);
    return out;
}

ReminderDraft draft(const ParsedQuickAdd& parsed, const std::optional<QString>& listId) {
    return {parsed.title, parsed.at ? parsed.at : parsed.day, parsed.at.has_value(), listId};
}

qint64 dayDistance(double a, double b, const LocalCal& cal) {
    return qint64(std::floor((cal.startOfDay(a) - cal.startOfDay(b)) / 86'400'000.0 + 0.5));
}

QString timeWords(double at, const LocalCal& cal) {
    const LocalCal::Parts p = cal.parts(at);
    return HourCycle::clock(p.hour, p.minute);
}

QString dayWord(double at, double now, const LocalCal& cal) {
    const qint64 d = dayDistance(at, now, cal);
    if (d == 0) return QStringLiteral("Today ");
    if (d == 1) return QStringLiteral("Tomorrow ");
    return EnIN::weekdayDayMonth(at, cal) + QLatin1Char(' ');
}

QString dueWords(const ReminderItem& item, double now, const LocalCal& cal) {
    if (!item.due) return QString();
    const double due = *item.due;
    const qint64 d = dayDistance(due, now, cal);
    if (d == -1) return QStringLiteral("Yesterday");
    if (d == 0) return item.hasTime ? timeWords(due, cal) : QStringLiteral("Today");
    if (d <= -2 && d >= -29) return QString::number(-d) + QStringLiteral(" days late");
    if (d < -29) return QStringLiteral("Since ") + EnIN::monthYear(due, cal);
    return EnIN::dayMonth(due, cal);
}

std::optional<QString> hint(const QString& text, double now, const LocalCal& cal) {
    const QString t = jsTrimmed(text);
    if (t.isEmpty()) return std::nullopt;
    const ParsedQuickAdd p = parseQuickAdd(t, now, cal);
    if (p.at) return dayWord(*p.at, now, cal) + timeWords(*p.at, cal);
    if (p.day) {
        const QString word = dayWord(*p.day, now, cal).trimmed();
        return word.isEmpty() ? QStringLiteral("Today") : word;
    }
    return QStringLiteral("Today");
}

} // namespace RemindersRules

} // namespace vetra
