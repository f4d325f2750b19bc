#include "VetraCore/Notch/IslandLive.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace IslandLive {

namespace {
constexpr double kLeadMs = meetingLeadMin * 60000.0;
constexpr double kNowMs = meetingNowMin * 60000.0;

bool counts(const DayEvent& e) { return !e.allDay && !e.free.value_or(false); }

QString ringText(Ringing::Kind kind) {
    switch (kind) {
    case Ringing::Kind::focus:
        return QStringLiteral("Break");
    case Ringing::Kind::break_:
        return QStringLiteral("Focus");
    case Ringing::Kind::timer:
        return QStringLiteral("Timer");
    case Ringing::Kind::alarm:
        return QStringLiteral("Alarm");
    }
    return QStringLiteral("Timer");
}

Kind kindOf(TimeWake::PrimaryKind k) {
    switch (k) {
    case TimeWake::PrimaryKind::focus:
        return Kind::focus;
    case TimeWake::PrimaryKind::break_:
        return Kind::break_;
    case TimeWake::PrimaryKind::timer:
        return Kind::timer;
    case TimeWake::PrimaryKind::stopwatch:
        return Kind::stopwatch;
    }
    return Kind::timer;
}

double left(std::optional<double> endsAt, double leftMs, double now) {
    if (!endsAt) return leftMs;
    const double d = *endsAt - now;
    return d > 0 ? d : 0; // NaN too
}
} // namespace

namespace {
constexpr EnumRow<Kind> kKinds[] = {{Kind::ringing, "ringing"}, {Kind::call, "call"},   {Kind::meeting, "meeting"},
                                    {Kind::focus, "focus"},     {Kind::break_, "break"}, {Kind::timer, "timer"},
                                    {Kind::stopwatch, "stopwatch"}};
} // namespace

QString rawValue(Kind kind) { return rawText(kKinds, kind); }
std::optional<Kind> parseKind(const QString& raw) { return parseText(kKinds, raw); }

std::optional<DayEvent> meeting(const QList<DayEvent>& events, double now) {
    std::optional<DayEvent> best;
    double bestAt = 0;
    for (const DayEvent& e : events) {
        if (!counts(e)) continue;
        const auto s = Clock::parseISO(e.start);
        if (!s) continue;
        if (*s - now <= kLeadMs && now - *s < kNowMs && (!best || *s < bestAt)) {
            best = e;
            bestAt = *s;
        }
    }
    return best;
}

std::optional<Slot> slot(const TimeState& state, const QList<DayEvent>& events, double now,
                         const std::optional<CallState>& call, bool callTime) {
    if (state.ringing)
        return Slot{Kind::ringing, ringText(state.ringing->kind), state.ringing->alarmId, std::nullopt,
                    std::nullopt};
    if (call)
        return Slot{Kind::call, callTime ? Calls::text(*call, now) : QString(), call->app.bundleId,
                    std::nullopt, std::nullopt};
    if (const auto m = meeting(events, now)) {
        const double s = *Clock::parseISO(m->start);
        const double d = s - now;
        const QString text = d <= 0
                                 ? QStringLiteral("now")
                                 : QStringLiteral("in %1 min").arg(static_cast<qint64>(std::ceil(d / 60000)));
        return Slot{Kind::meeting, text, m->id, m->title, s};
    }
    if (const auto p = TimeWake::primary(state, now))
        return Slot{kindOf(p->kind), TimeWake::primaryText(*p), std::nullopt, std::nullopt, std::nullopt};
    return std::nullopt;
}

double progress(const Slot& slot, const TimeState& state, double now) {
    double p = 0;
    switch (slot.kind) {
    case Kind::ringing:
    case Kind::call:
        p = 1;
        break;
    case Kind::meeting:
        p = (!slot.at || now >= *slot.at) ? 1 : std::clamp((*slot.at - now) / kLeadMs, 0.0, 1.0);
        break;
    case Kind::focus:
    case Kind::break_: {
        const int minutes =
            state.focus.phase == FocusState::Phase::focus ? state.focus.focusMin : state.focus.breakMin;
        p = left(state.focus.endsAt, state.focus.leftMs, now) / std::max(minutes * 60000.0, 1.0);
        break;
    }
    case Kind::timer:
        p = left(state.timer.endsAt, state.timer.leftMs, now) / std::max(state.timer.durationMs, 1.0);
        break;
    case Kind::stopwatch: {
        double run = 0;
        if (state.stopwatch.startedAt && now - *state.stopwatch.startedAt >= 0)
            run = now - *state.stopwatch.startedAt;
        const double elapsed = (state.stopwatch.baseMs + run) / 1000;
        p = std::fmod(elapsed, 60) / 60;
        break;
    }
    }
    if (!(p >= 0)) p = 0;
    return std::min(p, 1.0);
}

double drift(const Slot& slot, const TimeState& state, double now) {
    const double a = progress(slot, state, now);
    const double b = progress(slot, state, now + 1000);
    switch (slot.kind) {
    case Kind::meeting:
        return std::min(b - a, 0.0);
    case Kind::stopwatch:
        return a == b ? 0 : 1.0 / 60;
    default:
        return b - a;
    }
}

std::optional<double> nextChange(const TimeState& state, const QList<DayEvent>& events, double now,
                                 const std::optional<CallState>& call, bool callTime) {
    std::optional<double> best;
    const auto offer = [&](double d) {
        if (!best || d < *best) best = d;
    };
    if (call && callTime) offer(Calls::nextChange(*call, now));
    if (const auto p = TimeWake::primary(state, now))
        offer(std::max(TimeWake::step(p->kind, p->ms) + 2, 4.0));
    if (state.ringing) {
        // The ring leaves its hold five minutes in; after that it has nothing left to change,
        // so it stops asking for refreshes instead of re-arming every few milliseconds.
        const double untilEnd = state.ringing->at + ringMs - now;
        if (untilEnd > 0) offer(std::max(untilEnd, 4.0));
    }
    for (const DayEvent& e : events) {
        if (!counts(e)) continue;
        const auto s = Clock::parseISO(e.start);
        if (!s) continue;
        if (now < *s - kLeadMs)
            offer((*s - kLeadMs) - now);
        else if (now < *s)
            offer(std::fmod(*s - now - 1, 60000) + 2);
        else if (now < *s + kNowMs)
            offer(*s + kNowMs - now + 2);
    }
    return best;
}

Destination destination(Kind kind, const std::optional<QString>& id, bool todayShown) {
    switch (kind) {
    case Kind::meeting:
        if (id)
            return {Destination::Kind::meeting, *id,
                    todayShown ? QStringLiteral("today") : QStringLiteral("summary")};
        return {Destination::Kind::panel, {}, {}};
    case Kind::call:
        return {Destination::Kind::panel, {}, {}};
    default:
        return {Destination::Kind::time, {}, {}};
    }
}

} // namespace IslandLive

QList<int> DigitRoll::changed(const QString& old, const QString& fresh) {
    const QList<uint> o = old.toUcs4();
    const QList<uint> n = fresh.toUcs4();
    QList<int> out;
    const qsizetype c = o.size(), len = n.size();
    for (qsizetype i = 0; i < len; ++i) {
        const qsizetype j = i + c - len;
        if (j < 0 || o[j] != n[i]) out.append(static_cast<int>(i));
    }
    return out;
}

bool DigitRoll::downward(IslandLive::Kind kind) {
    using K = IslandLive::Kind;
    return kind == K::focus || kind == K::break_ || kind == K::timer;
}

} // namespace vetra
