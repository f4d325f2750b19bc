#include "VetraCore/Wellbeing/NudgeClock.h"

#include "VetraCore/Support/Clock.h"

#include <algorithm>
#include <vector>

namespace vetra::NudgeClock {

namespace {

// Same due time: eyes, then stand, then water.
int nudgeTieRank(Nudge n) {
    switch (n) {
    case Nudge::eyes: return 0;
    case Nudge::stand: return 1;
    case Nudge::water: return 2;
    }
    return 3;
}

std::optional<double> earliest(const Due& due) {
    std::optional<double> first;
    for (const auto& [n, t] : due)
        if (!first || t < *first) first = t;
    return first;
}

} // namespace

double windowStart(double after, const QString& hours, const LocalCal& cal) {
    const ActiveHours::HourMinute start = ActiveHours::parseHHMM(hours.split(QLatin1Char('-')).value(0));
    const qint64 hour = start.h;
    const qint64 minute = start.m;
    const auto p = cal.parts(after);
    const auto today = cal.tryMake(p.year, p.month, p.day, hour, minute, 0);
    if (!today) return 0;
    if (after < *today) return *today;
    return cal.tryMake(p.year, p.month, p.day + 1, hour, minute, 0).value_or(0);
}

double next(Nudge n, double from, const WellbeingSettings& s, const LocalCal& cal) {
    const double interval = double(std::max(s.every(n), 1)) * 60000.0;
    const double c = from + interval;
    if (ActiveHours::inside(s.hours, cal, c)) return c;
    return windowStart(c, s.hours, cal) + interval;
}

Due reset(const WellbeingSettings& s, double now, const LocalCal& cal) {
    Due due;
    if (!s.started) return due;
    for (Nudge n : allNudges)
        if (s.on(n)) due[n] = next(n, now, s, cal);
    return due;
}

Tick tick(const Due& before, double now, Block block, const WellbeingSettings& s, const LocalCal& cal) {
    Due due;
    for (Nudge n : allNudges) {
        if (!s.on(n)) continue;
        const auto it = before.find(n);
        due[n] = it != before.end() ? it->second : next(n, now, s, cal);
    }
    if (!ActiveHours::inside(s.hours, cal, now)) {
        for (auto& [n, t] : due)
            if (t <= now) t = next(n, now, s, cal);
        return {due, std::nullopt, earliest(due)};
    }
    if (block == Block::away) {
        for (Nudge n : {Nudge::stand, Nudge::eyes})
            if (due.count(n)) due[n] = next(n, now, s, cal);
    }
    std::vector<std::pair<Nudge, double>> dueNow;
    for (const auto& [n, t] : due)
        if (t <= now) dueNow.emplace_back(n, t);
    std::sort(dueNow.begin(), dueNow.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second < b.second;
        return nudgeTieRank(a.first) < nudgeTieRank(b.first);
    });
    if (dueNow.empty()) return {due, std::nullopt, earliest(due)};
    if (block != Block::none) return {due, std::nullopt, now + holdMs};
    const Nudge fire = dueNow.front().first;
    due[fire] = next(fire, now, s, cal);
    for (std::size_t i = 1; i < dueNow.size(); ++i) due[dueNow[i].first] = now + staggerMs;
    return {due, fire, earliest(due)};
}

Due snooze(const Due& due, Nudge n, double now) {
    Due out = due;
    out[n] = now + WellbeingSettings::snoozeMin * 60000.0;
    return out;
}

Due done(const Due& due, Nudge n, double now, const WellbeingSettings& s, const LocalCal& cal) {
    if (!s.on(n)) return due;
    Due out = due;
    out[n] = next(n, now, s, cal);
    return out;
}

Due rested(const Due& due, double now, const WellbeingSettings& s, const LocalCal& cal) {
    if (!s.started) return due;
    Due out = due;
    for (Nudge n : {Nudge::stand, Nudge::eyes})
        if (s.on(n)) out[n] = next(n, now, s, cal);
    return out;
}

} // namespace vetra::NudgeClock
