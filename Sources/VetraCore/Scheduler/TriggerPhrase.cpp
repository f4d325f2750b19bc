#include "VetraCore/Scheduler/TriggerPhrase.h"

#include "VetraCore/Support/JSRegex.h"

#include <QSet>
#include <algorithm>

namespace vetra {

QString defaultTriggerTZ() { return QString::fromUtf8(LocalCal::current().timeZoneId()); }

namespace TriggerPhrase {

namespace {

QString quoted(const QString& fixed, const QString& item) {
    return fixed + QLatin1Char('"') + item + QLatin1Char('"');
}

[[noreturn]] void fail(const QString& fixed, const QString& item) { throw TriggerParseError(quoted(fixed, item)); }

const JSRe& spaces() {
    static const JSRe re(QStringLiteral("\\s+"));
    return re;
}

QString tidy(const QString& text) { return spaces().replaceAll(text.trimmed(), QStringLiteral(" ")); }

// Whole numbers of up to two digits, as the patterns capture them.
qint64 small(const std::optional<QString>& digits) { return digits ? digits->toLongLong() : 0; }

double at(const LocalCal& cal, const LocalCal::Parts& today, qint64 dayOffset, const HourMinute& t) {
    return cal.make(today.year, today.month, today.day + dayOffset, t.hour, t.minute, 0);
}

} // namespace

std::optional<int> dayNumber(const QString& word) {
    static const QList<std::pair<QString, int>> table{
        {QStringLiteral("sun"), 0},      {QStringLiteral("sunday"), 0},  {QStringLiteral("mon"), 1},
        {QStringLiteral("monday"), 1},   {QStringLiteral("tue"), 2},     {QStringLiteral("tues"), 2},
        {QStringLiteral("tuesday"), 2},  {QStringLiteral("wed"), 3},     {QStringLiteral("weds"), 3},
        {QStringLiteral("wednesday"), 3}, {QStringLiteral("thu"), 4},    {QStringLiteral("thur"), 4},
        {QStringLiteral("thurs"), 4},    {QStringLiteral("thursday"), 4}, {QStringLiteral("fri"), 5},
        {QStringLiteral("friday"), 5},   {QStringLiteral("sat"), 6},     {QStringLiteral("saturday"), 6}};
    for (const auto& [w, n] : table)
        if (w == word) return n;
    return std::nullopt;
}

LocalCal zoneCal(const QString& tz) {
    LocalCal cal(tz.toUtf8());
    if (cal.timeZoneId() == QByteArrayLiteral("Etc/Unknown")) return LocalCal::current();
    return cal;
}

std::optional<HourMinute> clockToken(const QString& text, bool tonightBias) {
    const QString t = text.trimmed();
    if (t == QLatin1String("noon")) return HourMinute{12, 0};
    if (t == QLatin1String("midnight")) return HourMinute{0, 0};
    static const JSRe re(QStringLiteral("^(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)?$"), QStringLiteral("i"));
    const auto m = re.exec(t);
    if (!m) return std::nullopt;
    const qint64 h = small(m->groups[1]);
    const qint64 minute = small(m->groups[2]);
    if (h >= 24 || minute >= 60) return std::nullopt;
    const QString half = m->groups[3].value_or(QString()).toLower();
    qint64 hour = h;
    if (half == QLatin1String("pm"))
        hour = h < 12 ? h + 12 : h;
    else if (half == QLatin1String("am"))
        hour = h == 12 ? 0 : h;
    else if (tonightBias && h < 12)
        hour = h + 12;
    return HourMinute{hour, minute};
}

qint64 hourToken(const QString& text) {
    static const JSRe re(QStringLiteral("^(\\d{1,2})\\s*(am|pm)?$"), QStringLiteral("i"));
    const auto m = re.exec(text);
    if (!m) fail(QStringLiteral("Could not parse hour: "), text);
    const qint64 h = small(m->groups[1]);
    const QString half = m->groups[2].value_or(QString()).toLower();
    if (half == QLatin1String("pm") && h < 12) return h + 12;
    if (half == QLatin1String("am") && h == 12) return 0;
    return h;
}

QList<qint64> between(const QString& range) {
    static const JSRe andRe(QStringLiteral("\\s+and\\s+"), QStringLiteral("i"));
    static const JSRe halfRe(QStringLiteral("am|pm"), QStringLiteral("i"));
    const QStringList pieces = andRe.split(range);
    if (pieces.size() != 2) fail(QStringLiteral("Could not parse between-range: "), range);
    const QString first = pieces[0].trimmed();
    const QString second = pieces[1].trimmed();
    const qint64 start = hourToken(first);
    qint64 end = hourToken(second);
    if (!halfRe.test(second) && start >= end) end += 12;
    return {start, end};
}

QList<int> dayList(const QString& scope) {
    static const JSRe sep(QStringLiteral("\\s*,\\s*|\\s+and\\s+"), QStringLiteral("i"));
    QList<int> out;
    for (const QString& raw : sep.split(scope)) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty()) continue;
        const auto n = dayNumber(piece);
        if (!n) return {};
        out.append(*n);
    }
    return out;
}

std::optional<QString> weekdayField(const QString& scope) {
    if (scope == QLatin1String("day")) return QStringLiteral("*");
    if (scope == QLatin1String("weekday") || scope == QLatin1String("weekdays")) return QStringLiteral("1-5");
    if (scope == QLatin1String("weekend") || scope == QLatin1String("weekends")) return QStringLiteral("0,6");
    QList<int> days = dayList(scope);
    if (days.isEmpty()) return std::nullopt;
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    QStringList parts;
    for (int d : days) parts << QString::number(d);
    return parts.join(QLatin1Char(','));
}

ParsedTrigger once(const QString& p, double now, const QString& tz) {
    const LocalCal cal = zoneCal(tz);
    const LocalCal::Parts today = cal.parts(now);
    const auto timeFail = [&]() { fail(QStringLiteral("Could not parse time in phrase: "), p); };
    const auto done = [&](double t) { return ParsedTrigger::once(JSDate::iso(t), tz); };
    // Today at the time, or the next day when that is not later than now.
    const auto upcoming = [&](const HourMinute& t) {
        const double first = at(cal, today, 0, t);
        return first > now ? first : at(cal, today, 1, t);
    };

    static const JSRe inRe(QStringLiteral("^in\\s+(\\d+)\\s+(minute|min|hour|hr)s?$"), QStringLiteral("i"));
    if (const auto m = inRe.exec(p)) {
        const double n = m->groups[1]->toDouble();
        const bool hours = m->groups[2]->startsWith(QLatin1Char('h'), Qt::CaseInsensitive);
        return done(now + n * (hours ? 3600000.0 : 60000.0));
    }
    static const JSRe nextRe(QStringLiteral("^next\\s+([a-z]+)(?:\\s+at\\s+(.+))?$"), QStringLiteral("i"));
    if (const auto m = nextRe.exec(p)) {
        const QString word = *m->groups[1];
        const auto target = dayNumber(word);
        if (!target) fail(QStringLiteral("Unknown day: "), word);
        HourMinute t{9, 0};
        if (m->groups[2]) {
            const auto read = clockToken(*m->groups[2], false);
            if (!read) timeFail();
            t = *read;
        }
        qint64 d = (*target - today.weekday + 7) % 7;
        if (d == 0) d = 7;
        return done(at(cal, today, d, t));
    }
    static const JSRe tomorrowRe(QStringLiteral("^tomorrow(?:\\s+at)?\\s+(.+)$"), QStringLiteral("i"));
    if (const auto m = tomorrowRe.exec(p)) {
        const auto t = clockToken(*m->groups[1], false);
        if (!t) timeFail();
        return done(at(cal, today, 1, *t));
    }
    static const JSRe tonightRe(QStringLiteral("^(?:tonight\\s+at\\s+(.+)|at\\s+(.+?)\\s+tonight)$"), QStringLiteral("i"));
    if (const auto m = tonightRe.exec(p)) {
        const QString text = m->groups[1] ? *m->groups[1] : m->groups[2].value_or(QString());
        const auto t = clockToken(text, true);
        if (!t) timeFail();
        return done(upcoming(*t));
    }
    static const JSRe atRe(QStringLiteral("^at\\s+(.+)$"), QStringLiteral("i"));
    if (const auto m = atRe.exec(p)) {
        const auto t = clockToken(*m->groups[1], false);
        if (!t) timeFail();
        return done(upcoming(*t));
    }
    fail(QStringLiteral("Could not parse phrase: "), p);
}

ParsedTrigger recurring(const QString& p, const QString& tz) {
    static const JSRe stepRe(
        QStringLiteral("^every\\s+(\\d+)\\s+(minute|min|hour|hr)s?\\b(?:\\s+between\\s+(.+))?$"), QStringLiteral("i"));
    if (const auto m = stepRe.exec(p)) {
        bool fits = false;
        const int parsed = m->groups[1]->toInt(&fits);
        const QString n = QString::number(fits ? parsed : 0);
        std::optional<QList<qint64>> range;
        if (m->groups[3]) range = between(*m->groups[3]);
        const auto span = [&] { return QString::number((*range)[0]) + QLatin1Char('-') + QString::number((*range)[1]); };
        if (m->groups[2]->startsWith(QLatin1Char('h'), Qt::CaseInsensitive)) {
            const QString hours = range ? span() + QLatin1Char('/') + n : QStringLiteral("*/") + n;
            return ParsedTrigger::cron(QStringLiteral("0 ") + hours + QStringLiteral(" * * *"), tz);
        }
        const QString hours = range ? span() : QStringLiteral("*");
        return ParsedTrigger::cron(QStringLiteral("*/") + n + QLatin1Char(' ') + hours + QStringLiteral(" * * *"), tz);
    }
    static const JSRe hourRe(QStringLiteral("^every\\s+hour$"), QStringLiteral("i"));
    if (hourRe.test(p)) return ParsedTrigger::cron(QStringLiteral("0 * * * *"), tz);
    static const JSRe minuteRe(QStringLiteral("^every\\s+minute$"), QStringLiteral("i"));
    if (minuteRe.test(p)) return ParsedTrigger::cron(QStringLiteral("* * * * *"), tz);
    static const JSRe atRe(QStringLiteral("^every\\s+(.+?)\\s+at\\s+(.+)$"), QStringLiteral("i"));
    if (const auto m = atRe.exec(p)) {
        const QString scope = m->groups[1]->trimmed();
        const auto t = clockToken(m->groups[2]->trimmed(), false);
        if (!t) fail(QStringLiteral("Could not parse time in phrase: "), p);
        const auto days = weekdayField(scope);
        if (!days) fail(QStringLiteral("Could not parse day scope in phrase: "), p);
        return ParsedTrigger::cron(QString::number(t->minute) + QLatin1Char(' ') + QString::number(t->hour) +
                                       QStringLiteral(" * * ") + *days,
                                   tz);
    }
    fail(QStringLiteral("Could not parse recurring phrase: "), p);
}

ParsedTrigger parse(const QString& phrase, double now, const QString& tz) {
    const QString p = tidy(phrase.toLower());
    static const JSRe everyRe(QStringLiteral("^every\\b"), QStringLiteral("i"));
    return everyRe.test(p) ? recurring(p, tz) : once(p, now, tz);
}

Split split(const QString& text, double now, const QString& tz) {
    const QString tidied = tidy(text);
    const QStringList words = tidied.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype k = words.size(); k >= 2; --k) {
        const QString schedule = words.mid(0, k).join(QLatin1Char(' '));
        try {
            parse(schedule, now, tz);
        } catch (const TriggerParseError&) {
            continue;
        }
        if (k == words.size()) return {tidied, tidied};
        return {schedule, words.mid(k).join(QLatin1Char(' '))};
    }
    return {tidied, tidied};
}

} // namespace TriggerPhrase

} // namespace vetra
