#include "VetraCore/Time/TimeWake.h"

#include "VetraCore/Support/EnumText.h"
#include "VetraCore/Time/TimeWords.h"

#include <algorithm>
#include <cmath>

namespace vetra::TimeWake {

namespace timeWakeDetail {

constexpr EnumRow<PrimaryKind> kPrimaryKinds[] = {{PrimaryKind::focus, "focus"},
                                                  {PrimaryKind::break_, "break"},
                                                  {PrimaryKind::timer, "timer"},
                                                  {PrimaryKind::stopwatch, "stopwatch"}};

double countdownWait(double left) { return left > 0 ? std::fmod(left - 1, 1000.0) + 1 : 1000; }

} // namespace timeWakeDetail

using namespace timeWakeDetail;

QString rawValue(PrimaryKind kind) { return QString::fromLatin1(enumText(kPrimaryKinds, kind)); }
std::optional<PrimaryKind> parsePrimaryKind(const QString& raw) {
    return enumFromText(kPrimaryKinds, raw.toStdString());
}

std::optional<Primary> primary(const TimeState& state, double now) {
    std::optional<double> f;
    if (state.focus.endsAt) f = std::max(*state.focus.endsAt - now, 0.0);
    if (!f && !state.timer.endsAt) {
        if (state.stopwatch.startedAt)
            return Primary{PrimaryKind::stopwatch, std::max(now - *state.stopwatch.startedAt, 0.0) + state.stopwatch.baseMs};
        return std::nullopt;
    }
    if (state.timer.endsAt) {
        const double t = std::max(*state.timer.endsAt - now, 0.0);
        if (!f || *f >= t) return Primary{PrimaryKind::timer, t};
    }
    return Primary{state.focus.phase == FocusState::Phase::focus ? PrimaryKind::focus : PrimaryKind::break_, *f};
}

QString primaryText(const Primary& p) {
    if (p.kind != PrimaryKind::stopwatch) return TimeTool::countdownText(p.ms);
    const auto s = static_cast<qint64>(std::floor(std::max(p.ms, 0.0) / 1000));
    if (s < 3600) return QString::asprintf("%lld:%02lld", (s % 3600) / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

double step(PrimaryKind kind, double ms) {
    if (kind == PrimaryKind::stopwatch) return 1000 - std::fmod(std::max(std::floor(ms), 0.0), 1000.0);
    return countdownWait(ms);
}

double minuteStep(double now) { return 60000 - std::fmod(now, 60000.0) + 5; }

std::optional<double> nextWake(const TimeState& state, const Displays& displays, double now) {
    std::optional<double> best;
    const auto offer = [&](double wait) {
        if (!best || wait < *best) best = wait;
    };
    if (displays.cutbar || displays.wing)
        if (const auto p = primary(state, now)) offer(step(p->kind, p->ms));
    if (displays.ultra && state.focus.endsAt) offer(countdownWait(*state.focus.endsAt - now));
    if (displays.tile) {
        switch (*displays.tile) {
        case TimeState::Mode::stopwatch:
            if (state.stopwatch.startedAt) {
                const double e =
                    std::max(std::floor(std::max(now - *state.stopwatch.startedAt, 0.0) + state.stopwatch.baseMs), 0.0);
                offer(1000 - std::fmod(e, 1000.0));
            }
            break;
        case TimeState::Mode::alarm:
            offer(minuteStep(now));
            break;
        case TimeState::Mode::focus:
            if (state.focus.endsAt) offer(countdownWait(*state.focus.endsAt - now));
            break;
        case TimeState::Mode::timer:
            if (state.timer.endsAt) offer(countdownWait(*state.timer.endsAt - now));
            break;
        }
    }
    if (!best) return std::nullopt;
    return std::max(*best + 2, 4.0);
}

} // namespace vetra::TimeWake
