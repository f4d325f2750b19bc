#include "VetraCore/Scheduler/TriggerBook.h"

#include <QStringList>

namespace vetra {

namespace {

// Digits, optionally after a plus sign; nothing for any other text.
std::optional<qint64> decimal(const QString& text) {
    qsizetype i = text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i >= text.size()) return std::nullopt;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = std::min<qint64>(v * 10 + (c.unicode() - '0'), 1'000'000);
    }
    return v;
}

constexpr double kWindowMs = 34'560'000'000; // 400 days

} // namespace

QList<int> CronSet::values() const {
    QList<int> out;
    for (int v = 0; v < 64; ++v)
        if (has(v)) out.append(v);
    return out;
}

std::optional<CronSet> CronSpec::field(const QString& text, int lo, int hi) {
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    CronSet out;
    for (const QString& piece : pieces) {
        const QStringList slash = piece.split(QLatin1Char('/'));
        if (slash.size() > 2) return std::nullopt;
        qint64 step = 1;
        if (slash.size() == 2) {
            const auto s = decimal(slash[1]);
            if (!s || *s < 1) return std::nullopt;
            step = *s;
        }
        qint64 start = lo, end = hi;
        if (slash[0] != QLatin1String("*")) {
            const QStringList dash = slash[0].split(QLatin1Char('-'));
            const auto first = decimal(dash[0]);
            if (!first) return std::nullopt;
            start = *first;
            if (dash.size() == 1) {
                end = slash.size() == 2 ? hi : start;
            } else {
                const auto second = decimal(dash[1]);
                if (!second) return std::nullopt;
                end = *second;
            }
        }
        if (start < lo || end > hi || end < start) return std::nullopt;
        for (qint64 v = start; v <= end; v += step) out.add(v);
    }
    if (!out.bits) return std::nullopt;
    return out;
}

std::optional<CronSpec> CronSpec::parse(const QString& text) {
    const QStringList f = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() != 5) return std::nullopt;
    const auto minutes = field(f[0], 0, 59);
    const auto hours = field(f[1], 0, 23);
    const auto days = field(f[2], 1, 31);
    const auto months = field(f[3], 1, 12);
    auto weekdays = field(f[4], 0, 7);
    if (!minutes || !hours || !days || !months || !weekdays) return std::nullopt;
    if (weekdays->has(7)) {
        weekdays->bits &= ~(quint64(1) << 7);
        weekdays->add(0);
    }
    return CronSpec{*minutes, *hours, *days, *months, *weekdays, f[2] == QLatin1String("*"),
                    f[4] == QLatin1String("*")};
}

std::optional<double> CronSpec::next(double after, const LocalCal& cal) const {
    const LocalCal::Parts t = cal.parts(after);
    double candidate = cal.make(t.year, t.month, t.day, t.hour, t.minute + 1, 0);
    const double end = after + kWindowMs;
    while (candidate < end) {
        const LocalCal::Parts p = cal.parts(candidate);
        const bool dayOfMonth = days.has(p.day);
        const bool dayOfWeek = weekdays.has(p.weekday);
        bool dayOk = false;
        if (months.has(p.month + 1)) {
            if (daysAny && weekdaysAny)
                dayOk = true;
            else if (daysAny)
                dayOk = dayOfWeek;
            else if (weekdaysAny)
                dayOk = dayOfMonth;
            else
                dayOk = dayOfMonth || dayOfWeek;
        }
        double next;
        if (!dayOk)
            next = cal.make(p.year, p.month, p.day + 1, 0, 0, 0);
        else if (!hours.has(p.hour))
            next = cal.make(p.year, p.month, p.day, p.hour + 1, 0, 0);
        else if (!minutes.has(p.minute))
            next = cal.make(p.year, p.month, p.day, p.hour, p.minute + 1, 0);
        else
            return candidate;
        // A local time that a daylight-saving change repeats can map back onto the candidate
        // itself; the search always moves on by at least a minute.
        candidate = next > candidate ? next : candidate + 60000;
    }
    return std::nullopt;
}

QList<double> CronSpec::nextRuns(int n, double after, const LocalCal& cal) const {
    QList<double> out;
    double from = after;
    while (out.size() < n) {
        const auto t = next(from, cal);
        if (!t) break;
        out.append(*t);
        from = *t;
    }
    return out;
}

TriggerAction TriggerAction::reminder(const QString& text) {
    return TriggerAction{QStringLiteral("reminder"), JSONObject{{QStringLiteral("description"), text}}};
}

std::optional<QString> TriggerAction::description() const {
    const auto v = lookupMember(payload, QStringLiteral("description"));
    return v ? v->string() : std::nullopt;
}

QString Trigger::label() const { return action.description().value_or(name); }

JSONValue JSONCodec<TriggerAction>::encode(const TriggerAction& a) {
    return JSONObjectBuilder().set("type", a.type).set("payload", a.payload).build();
}

std::optional<TriggerAction> JSONCodec<TriggerAction>::decode(const JSONValue& v) {
    JSONFields in(v);
    TriggerAction a;
    in.required("type", a.type);
    in.required("payload", a.payload);
    return in.finish(a);
}

JSONValue JSONCodec<Trigger>::encode(const Trigger& t) {
    return JSONObjectBuilder()
        .set("id", t.id)
        .set("name", t.name)
        .set("cron", t.cron)
        .set("tz", t.tz)
        .setIfPresent("once", t.once)
        .set("action", t.action)
        .set("lastRun", t.lastRun)
        .set("nextRun", t.nextRun)
        .set("enabled", t.enabled)
        .set("createdAt", t.createdAt)
        .set("updatedAt", t.updatedAt)
        .build();
}

std::optional<Trigger> JSONCodec<Trigger>::decode(const JSONValue& v) {
    JSONFields in(v);
    Trigger t;
    in.required("id", t.id);
    in.required("name", t.name);
    in.required("cron", t.cron);
    in.required("tz", t.tz);
    in.optional("once", t.once);
    in.required("action", t.action);
    in.optional("lastRun", t.lastRun);
    in.optional("nextRun", t.nextRun);
    in.required("enabled", t.enabled);
    in.required("createdAt", t.createdAt);
    in.required("updatedAt", t.updatedAt);
    return in.finish(t);
}

std::optional<QString> TriggerBook::nextRun(const Trigger& trigger, double after) {
    if (trigger.cron == QLatin1String("@once")) return trigger.once;
    const auto spec = CronSpec::parse(trigger.cron);
    if (!spec) return std::nullopt;
    const auto t = spec->next(after, TriggerPhrase::zoneCal(trigger.tz));
    if (!t) return std::nullopt;
    return JSDate::iso(*t);
}

std::optional<Trigger> TriggerBook::get(const QString& id) const {
    for (const Trigger& t : triggers)
        if (t.id == id) return t;
    return std::nullopt;
}

void TriggerBook::load(double now) {
    for (Trigger& t : triggers)
        if (t.enabled) t.nextRun = nextRun(t, now);
}

Trigger TriggerBook::create(const QString& name, const QString& phrase, const TriggerAction& action,
                            const QString& tz, const QString& id, double now) {
    const ParsedTrigger parsed = TriggerPhrase::parse(phrase, now, tz);
    Trigger t;
    t.id = id;
    t.name = name;
    t.tz = tz;
    t.action = action;
    t.enabled = true;
    t.createdAt = t.updatedAt = JSDate::iso(now);
    if (parsed.kind == ParsedTrigger::Kind::once) {
        t.cron = QStringLiteral("@once");
        t.once = parsed.text;
        t.nextRun = parsed.text;
    } else {
        t.cron = parsed.text;
        t.nextRun = nextRun(t, now);
    }
    triggers.append(t);
    return t;
}

std::optional<Trigger> TriggerBook::pause(const QString& id, double now) {
    for (Trigger& t : triggers) {
        if (t.id != id) continue;
        t.enabled = false;
        t.updatedAt = JSDate::iso(now);
        return t;
    }
    return std::nullopt;
}

std::optional<Trigger> TriggerBook::resume(const QString& id, double now) {
    for (Trigger& t : triggers) {
        if (t.id != id) continue;
        t.enabled = true;
        t.updatedAt = JSDate::iso(now);
        t.nextRun = nextRun(t, now);
        return t;
    }
    return std::nullopt;
}

void TriggerBook::remove(const QString& id) {
    triggers.removeIf([&](const Trigger& t) { return t.id == id; });
}

void TriggerBook::fire(qsizetype position, double now) {
    if (position < 0 || position >= triggers.size()) return;
    Trigger& t = triggers[position];
    t.lastRun = t.updatedAt = JSDate::iso(now);
    if (t.cron == QLatin1String("@once")) {
        t.enabled = false;
        t.nextRun.reset();
    } else {
        t.nextRun = nextRun(t, now);
    }
}

QList<Trigger> TriggerBook::fireDue(double now) {
    QList<Trigger> fired;
    for (qsizetype i = 0; i < triggers.size(); ++i) {
        const Trigger& t = triggers[i];
        if (!t.enabled || !t.nextRun) continue;
        const auto due = Clock::parseISO(*t.nextRun);
        if (!due || *due > now) continue;
        fire(i, now);
        fired.append(triggers[i]);
    }
    return fired;
}

std::optional<double> TriggerBook::nextDeadline() const {
    std::optional<double> earliest;
    for (const Trigger& t : triggers) {
        if (!t.enabled || !t.nextRun) continue;
        const auto due = Clock::parseISO(*t.nextRun);
        if (due && (!earliest || *due < *earliest)) earliest = due;
    }
    return earliest;
}

QString TriggerBook::listSentence(const std::function<LocalCal(const QString&)>& cal) const {
    if (triggers.isEmpty()) return QStringLiteral("No triggers set.");
    QStringList items;
    for (const Trigger& t : triggers) {
        if (!t.enabled) {
            items << t.label() + QStringLiteral(" (paused)");
            continue;
        }
        const auto due = t.nextRun ? Clock::parseISO(*t.nextRun) : std::nullopt;
        items << t.label() + QStringLiteral(", next at ") +
                     (due ? EnIN::mediumShort(*due, cal(t.tz)) : QStringLiteral("not scheduled"));
    }
    return items.join(QStringLiteral("; "));
}

namespace TriggerPhrase {

Preview preview(const QString& text, double now, const QString& tz) {
    const Split parts = split(text, now, tz);
    try {
        const ParsedTrigger parsed = parse(parts.schedule, now, tz);
        if (parsed.kind == ParsedTrigger::Kind::once) return Preview{Preview::Kind::once, parsed.text, {}};
        const auto spec = CronSpec::parse(parsed.text);
        if (!spec) return Preview{Preview::Kind::failure, QStringLiteral("Bad cron: ") + parsed.text, {}};
        QStringList next;
        for (double t : spec->nextRuns(3, now, zoneCal(parsed.tz))) next << JSDate::iso(t);
        return Preview{Preview::Kind::cron, parsed.text, next};
    } catch (const TriggerParseError& e) {
        return Preview{Preview::Kind::failure, e.message(), {}};
    }
}

} // namespace TriggerPhrase

} // namespace vetra
