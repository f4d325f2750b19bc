#include "VetraCore/Wellbeing/Wellbeing.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"

#include <algorithm>
#include <cmath>
#include <QSet>

namespace vetra {

namespace {
constexpr EnumRow<Nudge> kNudges[] = {{Nudge::water, "water"}, {Nudge::stand, "stand"}, {Nudge::eyes, "eyes"}};
} // namespace

QString rawValue(Nudge n) { return rawText(kNudges, n); }

namespace {
constexpr EnumRow<WaterUnit> kWaterUnits[] = {
    {WaterUnit::glasses, "glasses"}, {WaterUnit::ml, "ml"}, {WaterUnit::oz, "oz"}};
} // namespace

QString rawValue(WaterUnit u) { return rawText(kWaterUnits, u); }
std::optional<WaterUnit> parseWaterUnit(const QString& raw) { return parseText(kWaterUnits, raw); }

Instant addDays(const LocalCal& cal, Instant at, DayCount n) { return Instant(cal.addDays(at.ms, n.days)); }

namespace {

// The first two characters as a signed base-10 integer.
std::optional<int> wellbeingLeadingInt(const QString& text) {
    bool ok = false;
    const int v = text.left(2).toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

bool WellbeingSettings::on(Nudge n) const {
    if (!started) return false;
    switch (n) {
    case Nudge::water: return water;
    case Nudge::stand: return stand;
    case Nudge::eyes: return eyes;
    }
    return false;
}

int WellbeingSettings::every(Nudge n) const {
    switch (n) {
    case Nudge::water: return waterEvery;
    case Nudge::stand: return standEvery;
    case Nudge::eyes: return eyesEvery;
    }
    return 1;
}

int WellbeingSettings::fromHour() const { return wellbeingLeadingInt(hours).value_or(9); }

int WellbeingSettings::toHour() const {
    const QStringList pieces = hours.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? QStringLiteral("21") : pieces.last();
    return wellbeingLeadingInt(last).value_or(21);
}

void WellbeingSettings::setHours(int from, int to) {
    const int f = std::clamp(from, 0, 22);
    int t = std::max(to, f + 1);
    t = std::min(t, 23);
    hours = QString::asprintf("%02d:00-%02d:00", f, t);
}

JSONValue WellbeingSettings::toJSON() const {
    return JSONValue::object({{QStringLiteral("started"), started},
                              {QStringLiteral("water"), water},
                              {QStringLiteral("stand"), stand},
                              {QStringLiteral("eyes"), eyes},
                              {QStringLiteral("goal"), goal},
                              {QStringLiteral("unit"), rawValue(unit)},
                              {QStringLiteral("waterEvery"), waterEvery},
                              {QStringLiteral("standEvery"), standEvery},
                              {QStringLiteral("eyesEvery"), eyesEvery},
                              {QStringLiteral("hours"), hours}});
}

std::optional<WellbeingSettings> WellbeingSettings::fromJSON(const JSONValue& v) {
    if (!v.object()) return std::nullopt;
    WellbeingSettings s;
    bool ok = true;
    const auto flag = [&](const char* key, bool& into) {
        const auto m = v.member(QLatin1String(key));
        if (!m) return;
        if (const auto b = m->boolValue()) into = *b;
        else ok = false;
    };
    const auto whole = [&](const char* key, int& into) {
        const auto m = v.member(QLatin1String(key));
        if (!m) return;
        const auto n = m->number();
        if (!n || !std::isfinite(*n) || *n != std::floor(*n) || std::abs(*n) > 1e9) ok = false;
        else into = int(*n);
    };
    flag("started", s.started);
    flag("water", s.water);
    flag("stand", s.stand);
    flag("eyes", s.eyes);
    whole("goal", s.goal);
    whole("waterEvery", s.waterEvery);
    whole("standEvery", s.standEvery);
    whole("eyesEvery", s.eyesEvery);
    if (const auto m = v.member(QStringLiteral("unit"))) {
        const auto u = m->string() ? parseWaterUnit(*m->string()) : std::nullopt;
        if (u) s.unit = *u;
        else ok = false;
    }
    if (const auto m = v.member(QStringLiteral("hours"))) {
        if (const auto h = m->string()) s.hours = *h;
        else ok = false;
    }
    if (!ok) return std::nullopt;
    return s;
}

JSONValue WaterLog::toJSON() const {
    JSONArray days;
    for (const QString& d : met) days.push_back(JSONValue(d));
    return JSONValue::object({{QStringLiteral("day"), day}, {QStringLiteral("glasses"), glasses}, {QStringLiteral("met"), JSONValue(days)}});
}

std::optional<WaterLog> WaterLog::fromJSON(const JSONValue& v) {
    const auto day = v.member(QStringLiteral("day"));
    const auto glasses = v.member(QStringLiteral("glasses"));
    const auto met = v.member(QStringLiteral("met"));
    if (!day || !day->string() || !glasses || !glasses->number() || !met || !met->array()) return std::nullopt;
    const double g = *glasses->number();
    if (!std::isfinite(g)) return std::nullopt;
    WaterLog log;
    log.day = *day->string();
    log.glasses = int(std::clamp(std::trunc(g), -1e9, 1e9));
    for (const JSONValue& d : met->items()) {
        if (!d.string()) return std::nullopt;
        log.met << *d.string();
    }
    return log;
}

namespace Water {

QString dayKey(double now, const LocalCal& cal) {
    const auto p = cal.parts(now);
    return QString::asprintf("%04lld-%02lld-%02lld", p.year, p.month + 1, p.day);
}

WaterLog rolled(const WaterLog& log, double now, const LocalCal& cal) {
    const QString today = dayKey(now, cal);
    if (log.day == today) return log;
    return WaterLog{today, 0, log.met};
}

WaterLog settle(const WaterLog& log, int goal) {
    WaterLog out = log;
    const bool met = out.glasses >= std::max(goal, 1);
    if (met) {
        if (!out.met.contains(out.day)) out.met << out.day;
    } else {
        out.met.removeAll(out.day);
    }
    while (out.met.size() > WaterLog::keepDays) out.met.removeFirst();
    return out;
}

WaterLog add(const WaterLog& log, int n, int goal, double now, const LocalCal& cal) {
    WaterLog out = rolled(log, now, cal);
    out.glasses = int(std::clamp(qint64(out.glasses) + n, qint64(0), qint64(99)));
    return settle(out, goal);
}

int streak(const WaterLog& log, double now, const LocalCal& cal) {
    const QSet<QString> met(log.met.cbegin(), log.met.cend());
    if (met.isEmpty()) return 0;
    const auto p = cal.parts(cal.startOfDay(now));
    const qint64 first = met.contains(dayKey(now, cal)) ? 0 : 1;
    int count = 0;
    for (qint64 k = first; k < WaterLog::keepDays + 2; ++k) {
        const double day = cal.make(p.year, p.month, p.day - k, 0, 0, 0);
        if (!met.contains(dayKey(day, cal))) break;
        ++count;
    }
    return count;
}

double progress(int glasses, int goal) { return std::min(double(glasses) / double(std::max(goal, 1)), 1.0); }

QString amount(int glasses, WaterUnit unit) {
    const int ml = glasses * WellbeingSettings::glassMl;
    switch (unit) {
    case WaterUnit::glasses:
        return QString::number(glasses) + (glasses == 1 ? QStringLiteral(" glass") : QStringLiteral(" glasses"));
    case WaterUnit::ml: {
        if (ml < 1000) return QString::number(ml) + QStringLiteral(" ml");
        if (ml % 1000 == 0) return QString::number(ml / 1000) + QStringLiteral(" L");
        const double litres = std::round(ml / 10.0) / 100.0;
        return QString::asprintf("%g", litres) + QStringLiteral(" L");
    }
    case WaterUnit::oz:
        return QString::number(qint64(std::round(ml / 29.5735))) + QStringLiteral(" oz");
    }
    return {};
}

} // namespace Water

} // namespace vetra
