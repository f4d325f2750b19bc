#include "VetraCore/Notch/LiveInputs.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {
QString clockText(qint64 s) {
    if (s < 3600) return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}
} // namespace

QString TimeTool::countdownText(double ms) {
    return clockText(static_cast<qint64>(std::ceil(std::max(ms, 0.0) / 1000)));
}

std::optional<TimeWake::Primary> TimeWake::primary(const TimeState& state, double now) {
    std::optional<Primary> focus, timer;
    if (state.focus.endsAt)
        focus =
            Primary{state.focus.phase == FocusState::Phase::focus ? PrimaryKind::focus : PrimaryKind::break_,
                    *state.focus.endsAt - now};
    if (state.timer.endsAt) timer = Primary{PrimaryKind::timer, *state.timer.endsAt - now};
    if (focus && timer) return focus->ms < timer->ms ? focus : timer;
    if (focus) return focus;
    if (timer) return timer;
    if (state.stopwatch.startedAt)
        return Primary{PrimaryKind::stopwatch,
                       std::max(state.stopwatch.baseMs + now - *state.stopwatch.startedAt, 0.0)};
    return std::nullopt;
}

QString TimeWake::primaryText(const Primary& p) {
    if (p.kind != PrimaryKind::stopwatch) return TimeTool::countdownText(p.ms);
    return clockText(static_cast<qint64>(std::floor(std::max(p.ms, 0.0) / 1000)));
}

double TimeWake::step(PrimaryKind kind, double ms) {
    if (kind == PrimaryKind::stopwatch) return 1000 - std::fmod(std::max(std::floor(ms), 0.0), 1000);
    if (ms <= 0) return 1000;
    return std::fmod(ms - 1, 1000) + 1;
}

} // namespace vetra
