#include "VetraCore/Today/TaskParse.h"

#include "VetraCore/Support/EnumText.h"
#include "VetraCore/Support/JSRegex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <QHash>

namespace vetra {

namespace taskParseDetail {

constexpr EnumRow<TaskPriority> kPriorities[] = {
    {TaskPriority::high, "high"}, {TaskPriority::med, "med"}, {TaskPriority::low, "low"}};

const QHash<QString, int>& weekdayTable() {
    static const QHash<QString, int> table = {
        {QStringLiteral("sunday"), 0},   {QStringLiteral("sun"), 0},      {QStringLiteral("monday"), 1},
        {QStringLiteral("mon"), 1},      {QStringLiteral("tuesday"), 2},  {QStringLiteral("tues"), 2},
        {QStringLiteral("tue"), 2},      {QStringLiteral("wednesday"), 3}, {QStringLiteral("wed"), 3},
        {QStringLiteral("thursday"), 4}, {QStringLiteral("thurs"), 4},    {QStringLiteral("thur"), 4},
        {QStringLiteral("thu"), 4},      {QStringLiteral("friday"), 5},   {QStringLiteral("fri"), 5},
        {QStringLiteral("saturday"), 6}, {QStringLiteral("sat"), 6}};
    return table;
}

std::optional<int> monthNumber(const QString& word) {
    static const QHash<QString, int> table = {
        {QStringLiteral("jan"), 0}, {QStringLiteral("feb"), 1}, {QStringLiteral("mar"), 2},  {QStringLiteral("apr"), 3},
        {QStringLiteral("may"), 4}, {QStringLiteral("jun"), 5}, {QStringLiteral("jul"), 6},  {QStringLiteral("aug"), 7},
        {QStringLiteral("sep"), 8}, {QStringLiteral("oct"), 9}, {QStringLiteral("nov"), 10}, {QStringLiteral("dec"), 11}};
    const auto it = table.constFind(word.left(3).toLower());
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

std::optional<int> partHour(const QString& word) {
    const QString w = word.toLower();
    if (w == QLatin1String("morning")) return 9;
    if (w == QLatin1String("afternoon")) return 14;
    if (w == QLatin1String("evening")) return 18;
    if (w == QLatin1String("night")) return 21;
    return std::nullopt;
}

std::optional<int> intOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int n = text->toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

struct Acc {
    std::optional<double> day;
    std::optional<int> hour;
    int minute = 0;
    std::optional<TaskDue> exact;
    std::optional<TaskRepeat> repeatRule;
    QStringList tags;
    std::optional<TaskPriority> priority;
};

struct Ctx {
    double now;
    const LocalCal& cal;
    double sod;
    qint64 sodWeekday;
    double plusDays(qint64 n) const { return cal.addDays(sod, n); }
};

const QString kWeekdayAlt =
    QStringLiteral("(?:(?:sunday|monday|tuesday|tues|wednesday|thursday|thurs|friday|saturday)|sun|mon|tue|wed|thur|thu|fri|sat)");
const QString kMonthAlt = QStringLiteral(
    "(?:january|february|march|april|may|june|july|august|september|october|november|december|jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec)");

struct Rule {
    TaskToken::Kind kind;
    JSRe re;
};

// The patterns are matched against the phrase lower-cased unit by unit (so every offset stays
// the phrase's own): written in lower case, they need no case-insensitive matching, which is
// what made them slow.
const std::array<Rule, 12>& rules() {
    static const std::array<Rule, 12> table = {
        Rule{TaskToken::Kind::repeat,
             JSRe(QStringLiteral("\\b(?:every\\s+(day|weekday|week|month|morning|evening|night|") + kWeekdayAlt +
                      QStringLiteral(")|(daily|weekly|monthly|weekdays))\\b"))},
        Rule{TaskToken::Kind::repeat, JSRe(QStringLiteral("\\bevery\\s+(\\d{1,2})(?:st|nd|rd|th)\\b"))},
        Rule{TaskToken::Kind::date,
             JSRe(QStringLiteral("\\bin\\s+(\\d{1,3}|an?|half\\s+an)\\s*(minutes?|mins?|m|hours?|hrs?|h|days?|d|weeks?|w)\\b"))},
        Rule{TaskToken::Kind::date,
             JSRe(QStringLiteral("\\b(?:(day\\s+after\\s+tomorrow)|(today)|(tonight)|(tomorrow|tmrw|tmr)(?:\\s+(morning|"
                                 "afternoon|evening|night))?|this\\s+(morning|afternoon|evening|weekend)|(next\\s+week)|("
                                 "this\\s+week))\\b"))},
        Rule{TaskToken::Kind::date,
             JSRe(QStringLiteral("\\b(?:(?:(on|by|next|this)\\s+)(") + kWeekdayAlt +
                      QStringLiteral(")|((?:sunday|monday|tuesday|tues|wednesday|thursday|thurs|friday|saturday)))(?:\\s+("
                                     "morning|afternoon|evening|night))?\\b"))},
        Rule{TaskToken::Kind::date,
             JSRe(QStringLiteral("\\b(?:(?:on\\s+)?(\\d{1,2})(?:st|nd|rd|th)?\\s+(") + kMonthAlt +
                      QStringLiteral(")|(?:on\\s+)?(") + kMonthAlt + QStringLiteral(")\\s+(\\d{1,2})(?:st|nd|rd|th)?)\\b"))},
        Rule{TaskToken::Kind::time,
             JSRe(QStringLiteral("(?:\\b(?:at|by)\\s+|@\\s?|\\b)(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm|a\\.m\\.|p\\.m\\.)(?![\\w])"))},
        Rule{TaskToken::Kind::time,
             JSRe(QStringLiteral("(?:\\b(?:at|by)\\s+|@\\s?)(\\d{1,2})(?::(\\d{2}))?\\b(?!\\s*(?:am|pm|%|min|hour|day|week))|"
                                 "\\b(\\d{1,2}):(\\d{2})\\b"))},
        Rule{TaskToken::Kind::time, JSRe(QStringLiteral("\\b(?:at\\s+)?(noon|midday|midnight)\\b"))},
        Rule{TaskToken::Kind::tag, JSRe(QStringLiteral("(?:^|(?<=\\s))#([\\p{L}\\p{N}_/-]+)"))},
        Rule{TaskToken::Kind::priority,
             JSRe(QStringLiteral("(?:^|(?<=\\s))!(!{0,2}|high|hi|h|urgent|medium|med|m|low|lo|l|[123])(?=\\s|$)"))},
        Rule{TaskToken::Kind::priority, JSRe(QStringLiteral("\\bp([123])\\b"))},
    };
    return table;
}

void setHourIfFree(Acc& acc, std::optional<int> hour) {
    if (hour && !acc.hour) acc.hour = hour;
}

qint64 mod7(qint64 x) { return ((x % 7) + 7) % 7; }

// Whole number nearest to x, halves away from zero.
qint64 nearestAway(double x) { return static_cast<qint64>(std::round(x)); }

bool readMatch(size_t rule, const JSRe::Match& m, const Ctx& c, Acc& acc) {
    const auto g = [&](int i) { return m[i]; };
    switch (rule) {
    case 0: {
        const QString w = g(1).value_or(g(2).value_or(QString())).toLower();
        const auto p = c.cal.parts(c.now);
        if (w == QLatin1String("day") || w == QLatin1String("daily")) {
            acc.repeatRule = TaskRepeat::daily();
        } else if (w == QLatin1String("weekday") || w == QLatin1String("weekdays")) {
            acc.repeatRule = TaskRepeat::weekdays();
        } else if (w == QLatin1String("week") || w == QLatin1String("weekly")) {
            acc.repeatRule = TaskRepeat::week(static_cast<int>(p.weekday));
        } else if (w == QLatin1String("month") || w == QLatin1String("monthly")) {
            acc.repeatRule = TaskRepeat::month(static_cast<int>(p.day));
        } else if (const auto h = partHour(w)) {
            acc.repeatRule = TaskRepeat::daily();
            setHourIfFree(acc, h);
        } else if (const auto it = weekdayTable().constFind(w); it != weekdayTable().constEnd()) {
            acc.repeatRule = TaskRepeat::week(*it);
            if (!acc.day) acc.day = c.plusDays(mod7(*it - c.sodWeekday));
        }
        return true;
    }
    case 1: {
        const auto n = intOf(g(1));
        if (!n || *n < 1 || *n > 31) return false;
        acc.repeatRule = TaskRepeat::month(*n);
        return true;
    }
    case 2: {
        const QString count = g(1).value_or(QString()).toLower();
        double n = 0;
        if (count.startsWith(QLatin1String("half")))
            n = 0.5;
        else if (count == QLatin1String("a") || count == QLatin1String("an"))
            n = 1;
        else
            n = count.toDouble();
        const QChar unit = g(2).value_or(QStringLiteral("d")).at(0).toLower();
        if (unit == 'm')
            acc.exact = TaskDue{c.now + n * 60000, true};
        else if (unit == 'h')
            acc.exact = TaskDue{c.now + n * 3600000, true};
        else if (unit == 'w')
            acc.day = c.plusDays(nearestAway(7 * n));
        else
            acc.day = c.plusDays(nearestAway(n));
        return true;
    }
    case 3: {
        if (g(1)) {
            acc.day = c.plusDays(2);
        } else if (g(2)) {
            acc.day = c.sod;
        } else if (g(3)) {
            acc.day = c.sod;
            setHourIfFree(acc, 20);
        } else if (g(4)) {
            acc.day = c.plusDays(1);
            if (g(5)) setHourIfFree(acc, partHour(*g(5)));
        } else if (g(6)) {
            if (g(6)->toLower() == QLatin1String("weekend")) {
                acc.day = c.plusDays(mod7(13 - c.sodWeekday));
            } else {
                acc.day = c.sod;
                setHourIfFree(acc, partHour(*g(6)));
            }
        } else if (g(7)) {
            const qint64 k = mod7(8 - c.sodWeekday);
            acc.day = c.plusDays(k == 0 ? 7 : k);
        } else if (g(8)) {
            acc.day = c.plusDays(mod7(12 - c.sodWeekday));
        }
        return true;
    }
    case 4: {
        const QString name = g(2).value_or(g(3).value_or(QString())).toLower();
        const auto it = weekdayTable().constFind(name);
        if (it == weekdayTable().constEnd()) return false;
        const qint64 k = mod7(*it - c.sodWeekday);
        acc.day = c.plusDays(k == 0 ? 7 : k);
        if (g(4)) setHourIfFree(acc, partHour(*g(4)));
        return true;
    }
    case 5: {
        const int d = intOf(g(1) ? g(1) : g(4)).value_or(0);
        const auto month = monthNumber(g(2).value_or(g(3).value_or(QString())));
        if (!month || d < 1 || d > 31) return false;
        const auto p = c.cal.parts(c.now);
        double day = c.cal.make(p.year, *month, d, 0, 0, 0);
        if (c.cal.parts(day).month != *month) return false;
        if (day < c.sod) day = c.cal.make(p.year + 1, *month, d, 0, 0, 0);
        acc.day = day;
        return true;
    }
    case 6: {
        const int h = intOf(g(1)).value_or(99);
        const auto hour = TaskParse::clockHour(h, g(3) ? std::optional(g(3)->toLower()) : std::nullopt);
        if (!hour) return false;
        int minute = 0;
        if (g(2) && !g(2)->isEmpty()) minute = intOf(g(2)).value_or(0);
        if (minute > 59) return false;
        acc.hour = hour;
        acc.minute = minute;
        return true;
    }
    case 7: {
        int h = intOf(g(1) ? g(1) : g(3)).value_or(99);
        const int minute = intOf(g(2) ? g(2) : g(4)).value_or(0);
        if (h >= 24 || minute >= 60) return false;
        if (!g(3) && h >= 1 && h <= 7) h += 12;
        acc.hour = h;
        acc.minute = minute;
        return true;
    }
    case 8:
        acc.hour = g(1)->toLower() == QLatin1String("midnight") ? 0 : 12;
        acc.minute = 0;
        return true;
    case 9: {
        static const JSRe trailingDashes(QStringLiteral("[-/]+$"));
        static const JSRe allDigits(QStringLiteral("^\\d+$"));
        const QString t = trailingDashes.replaceAll(g(1).value_or(QString()), QString());
        if (t.isEmpty() || allDigits.test(t)) return false;
        const QString tag = t.toLower();
        if (!acc.tags.contains(tag)) acc.tags.append(tag);
        return true;
    }
    case 10:
    case 11: {
        const auto p = TaskParse::priorityWord(g(1).value_or(QStringLiteral("?")));
        if (!p) return false;
        acc.priority = p;
        return true;
    }
    default:
        return false;
    }
}

struct Candidate {
    size_t rule;
    JSRe::Match match;
    qsizetype seq;
};

qsizetype leadingSpace(const QString& s) {
    qsizetype n = 0;
    while (n < s.size() && s.at(n).isSpace()) ++n;
    return n;
}

QString cleanTitle(const QString& phrase, const QList<TaskToken>& tokens, const QList<qsizetype>& starts) {
    QString joined;
    qsizetype at = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const qsizetype from = std::clamp(at, qsizetype(0), phrase.size());
        const qsizetype to = std::clamp(starts[i], from, phrase.size());
        joined += phrase.mid(from, to - from);
        at = tokens[i].end;
    }
    joined += phrase.mid(std::clamp(at, qsizetype(0), phrase.size()));
    static const JSRe spaces(QStringLiteral("\\s{2,}"));
    static const JSRe stranded(QStringLiteral("^(?:at|on|by|due)\\s+|\\s+(?:at|on|by|due)$"), QStringLiteral("i"));
    static const JSRe edgePunct(QStringLiteral("^[,;:-]\\s*|\\s*[,;:-]$"));
    QString title = spaces.replaceAll(joined, QStringLiteral(" ")).trimmed();
    if (!tokens.isEmpty()) {
        for (int i = 0; i < 3; ++i) {
            const auto m = stranded.exec(title);
            if (!m) break;
            title = (title.left(m->location) + title.mid(m->location + m->length)).trimmed();
        }
    }
    return edgePunct.replaceAll(title, QString()).trimmed();
}

} // namespace taskParseDetail

using namespace taskParseDetail;

QString rawValue(TaskPriority p) { return QString::fromLatin1(enumText(kPriorities, p)); }
std::optional<TaskPriority> parseTaskPriority(const QString& raw) { return enumFromText(kPriorities, raw.toStdString()); }

JSONValue JSONCodec<TaskRepeat>::encode(const TaskRepeat& r) {
    switch (r.every) {
    case TaskRepeat::Every::week:
        return JSONValue::object({{QStringLiteral("every"), "week"}, {QStringLiteral("day"), r.value}});
    case TaskRepeat::Every::month:
        return JSONValue::object({{QStringLiteral("every"), "month"}, {QStringLiteral("date"), r.value}});
    case TaskRepeat::Every::day:
        return JSONValue::object({{QStringLiteral("every"), "day"}});
    case TaskRepeat::Every::weekday:
        return JSONValue::object({{QStringLiteral("every"), "weekday"}});
    }
    return JSONValue();
}

std::optional<TaskRepeat> JSONCodec<TaskRepeat>::decode(const JSONValue& v) {
    const auto every = v[QStringLiteral("every")];
    const auto word = every ? every->string() : std::nullopt;
    if (!word) return std::nullopt;
    const auto whole = [&](const char* key) -> std::optional<int> {
        const auto n = v[QString::fromLatin1(key)];
        return n ? fromJSON<int>(*n) : std::nullopt;
    };
    if (*word == QLatin1String("day")) return TaskRepeat::daily();
    if (*word == QLatin1String("weekday")) return TaskRepeat::weekdays();
    if (*word == QLatin1String("week")) {
        const auto d = whole("day");
        return d ? std::optional(TaskRepeat::week(*d)) : std::nullopt;
    }
    if (*word == QLatin1String("month")) {
        const auto d = whole("date");
        return d ? std::optional(TaskRepeat::month(*d)) : std::nullopt;
    }
    return std::nullopt; // unknown repeat
}

namespace TaskParse {

std::optional<int> clockHour(int h, const std::optional<QString>& word) {
    if (h >= 24) return std::nullopt;
    if (!word) return h;
    if (h < 1 || h > 12) return std::nullopt;
    return (h == 12 ? 0 : h) + (word->startsWith('p', Qt::CaseInsensitive) ? 12 : 0);
}

std::optional<TaskPriority> priorityWord(const QString& word) {
    const QString w = word.toLower();
    for (const char* s : {"high", "hi", "h", "urgent", "1", "!!"})
        if (w == QLatin1String(s)) return TaskPriority::high;
    for (const char* s : {"med", "medium", "m", "2", "!"})
        if (w == QLatin1String(s)) return TaskPriority::med;
    for (const char* s : {"low", "lo", "l", "3", ""})
        if (w == QLatin1String(s)) return TaskPriority::low;
    return std::nullopt;
}

ParsedTask parse(const QString& text, double now, const LocalCal& cal) {
    const QString phrase = text.left(maxPhrase);
    const double sod = cal.startOfDay(now);
    const Ctx c{now, cal, sod, cal.parts(sod).weekday};

    QString lowered = phrase;
    for (QChar& ch : lowered) ch = ch.toLower();
    QList<Candidate> candidates;
    for (size_t r = 0; r < rules().size(); ++r)
        for (auto& m : rules()[r].re.matches(lowered))
            if (m.length > 0) candidates.append(Candidate{r, std::move(m), candidates.size()});
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.match.location != b.match.location) return a.match.location < b.match.location;
        if (a.match.length != b.match.length) return a.match.length > b.match.length;
        return a.seq < b.seq;
    });

    Acc acc;
    qsizetype lastEnd = -1;
    bool used[5] = {};
    QList<TaskToken> tokens;
    QList<qsizetype> cutStarts; // where each piece's text starts in the phrase, white space included
    for (const Candidate& cand : candidates) {
        const TaskToken::Kind kind = rules()[cand.rule].kind;
        if (cand.match.location < lastEnd) continue;
        if (kind != TaskToken::Kind::tag && used[static_cast<int>(kind)]) continue;
        if (!readMatch(cand.rule, cand.match, c, acc)) continue;
        used[static_cast<int>(kind)] = true;
        const QString matched = phrase.mid(cand.match.location, cand.match.length);
        const qsizetype end = cand.match.location + cand.match.length;
        tokens.append(TaskToken{kind, cand.match.location + leadingSpace(matched), end, matched.trimmed()});
        cutStarts.append(cand.match.location);
        lastEnd = end;
    }

    std::optional<TaskDue> due;
    if (acc.exact) {
        due = acc.exact;
    } else if (!acc.day && !acc.hour) {
        if (acc.repeatRule) due = firstOf(*acc.repeatRule, now, cal);
    } else if (!acc.hour) {
        due = TaskDue{*acc.day, false};
    } else {
        const auto p = cal.parts(acc.day.value_or(sod));
        double at = cal.make(p.year, p.month, p.day, *acc.hour, acc.minute, 0);
        // A bare time already past is meant for tomorrow at that wall time: the next date at
        // the same hour, so a night that changes the clock still gives the hour asked for.
        if (!acc.day && at < now - 60000) at = cal.make(p.year, p.month, p.day + 1, *acc.hour, acc.minute, 0);
        due = TaskDue{at, true};
    }

    return ParsedTask{cleanTitle(phrase, tokens, cutStarts), due, acc.repeatRule, acc.tags, acc.priority, tokens};
}

TaskDue firstOf(const TaskRepeat& rule, double now, const LocalCal& cal) {
    const double sod = cal.startOfDay(now);
    const qint64 wd = cal.parts(sod).weekday;
    switch (rule.every) {
    case TaskRepeat::Every::week:
        return {cal.addDays(sod, mod7(rule.value - wd)), false};
    case TaskRepeat::Every::month: {
        const auto p = cal.parts(sod);
        const double at = cal.make(p.year, p.month, rule.value, 0, 0, 0);
        if (at >= sod) return {at, false};
        return {cal.make(p.year, p.month + 1, rule.value, 0, 0, 0), false};
    }
    case TaskRepeat::Every::day:
        return {sod, false};
    case TaskRepeat::Every::weekday:
        return {cal.addDays(sod, wd == 6 ? 2 : wd == 0 ? 1 : 0), false};
    }
    return {sod, false};
}

TaskDue nextDue(const TaskDue& due, const TaskRepeat& rule, double now, const LocalCal& cal) {
    const double base = std::max(due.at, now);
    double o = cal.addDays(base, 1);
    switch (rule.every) {
    case TaskRepeat::Every::week:
        for (int i = 0; i < 7 && cal.parts(o).weekday != mod7(rule.value); ++i) o = cal.addDays(o, 1);
        break;
    case TaskRepeat::Every::month: {
        const auto p = cal.parts(base);
        const qint64 lastDay = cal.parts(cal.make(p.year, p.month + 2, 0, 0, 0, 0)).day;
        o = cal.make(p.year, p.month + 1, std::min<qint64>(rule.value, lastDay), 0, 0, 0);
        break;
    }
    case TaskRepeat::Every::day:
        break;
    case TaskRepeat::Every::weekday:
        while (cal.parts(o).weekday == 6 || cal.parts(o).weekday == 0) o = cal.addDays(o, 1);
        break;
    }
    if (!due.time) return {o, false};
    const auto d = cal.parts(due.at);
    const auto op = cal.parts(o);
    return {cal.make(op.year, op.month, op.day, d.hour, d.minute, 0), true};
}

} // namespace TaskParse

} // namespace vetra
