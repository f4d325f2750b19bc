#include "VetraCore/Notch/IslandMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vetra {

namespace {

double smoothstep(double x) {
    if (!(x >= 0)) x = 0; // NaN too
    x = std::min(x, 1.0);
    return x * x * (3 - 2 * x);
}

double hundredth(double x) {
    const double r = std::round(x * 100) / 100;
    return r == 0 ? 0 : r; // no negative zero
}
} // namespace

Oscillator::Sample Oscillator::at(double x0, double v0, const SpringParams& params, double t) {
    const double omega = 2 * std::numbers::pi / (params.response >= 0.05 ? params.response : 0.05);
    double zeta = params.damping;
    if (!(zeta >= 0)) zeta = 0;
    const double d = x0, u = v0;
    if (zeta >= 1) {
        const double e = std::exp(-omega * t);
        const double k = u + omega * d;
        return {e * (d + k * t), e * (k - omega * (d + k * t))};
    }
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double B = (zeta * omega * d + u) / wd;
    const double e = std::exp(-zeta * omega * t);
    const double c = std::cos(wd * t), s = std::sin(wd * t);
    const double C = d * c + B * s;
    return {e * C, e * (wd * B * c - wd * d * s - zeta * omega * C)};
}

ShapeSpring ShapeSpring::resting(const Shape& at, double now) {
    ShapeSpring s;
    s.from = {at, {}};
    s.goal = at;
    s.startedAt = now;
    return s;
}

SpringState ShapeSpring::at(double now) const {
    const double t = (now - startedAt) / 1000;
    if (!(t > 0)) return from; // what the closed form gives at 0, without its rounding
    const auto channel = [&](double f, double v, double g, const SpringParams& p) {
        const auto o = Oscillator::at(f - g, v, p, t);
        return std::pair{g + o.x, o.v};
    };
    const auto [l, lv] = channel(from.shape.left, from.velocity.left, goal.left, params);
    const auto [r, rv] = channel(from.shape.right, from.velocity.right, goal.right, params);
    const auto [h, hv] = channel(from.shape.height, from.velocity.height, goal.height, tall);
    return {{l, r, h}, {lv, rv, hv}};
}

void ShapeSpring::retarget(const Shape& newGoal, const SpringParams& newParams,
                           std::optional<SpringParams> newTall, double now) {
    from = at(now);
    goal = newGoal;
    params = newParams;
    tall = newTall.value_or(newParams);
    startedAt = now;
}

void ShapeSpring::snap(const Shape& shape, double now) {
    from = {shape, {}};
    goal = shape;
    startedAt = now;
}

double ShapeSpring::settleMs(double max) const {
    if (!(max >= 0)) return max;
    for (double ms = 0; ms <= max; ms += 8) {
        const SpringState s = at(startedAt + ms);
        const auto ok = [](double x, double g, double v) {
            return std::abs(x - g) <= 0.5 && std::abs(v) < 12;
        };
        if (ok(s.shape.left, goal.left, s.velocity.left) && ok(s.shape.right, goal.right, s.velocity.right) &&
            ok(s.shape.height, goal.height, s.velocity.height))
            return ms;
    }
    return max;
}

double IslandLook::smooth(double a, double b, double x) {
    double c = (x - a) / (b - a);
    if (!(c >= 0)) c = 0;
    c = std::min(c, 1.0);
    return c * c * (3 - 2 * c);
}

double IslandLook::lean(double value, double goal, double dtMs) {
    const double f = dtMs < 0 ? 1 : std::exp(-dtMs / leanMs);
    const double r = goal + (value - goal) * f;
    return std::abs(r - goal) <= 0.001 ? goal : r;
}

Look IslandLook::look(const Shape& shape, const IslandGeometry& g, bool chipOn, double closing) {
    const double ph = g.pill.height;
    const double span = g.panel.height - ph;
    double t, o;
    if (span >= 1) {
        t = (shape.height - ph) / span;
        o = (g.peek.height - ph) / span;
    } else {
        t = shape.height - ph;
        o = g.peek.height - ph;
    }
    const double w = std::max(t, 0.0);
    const double A = std::max(o, 0.0);
    const double c = std::clamp(closing, 0.0, 1.0);

    const double ink =
        (!g.peekInk || ph >= *g.peekInk) ? 1.0 : smoothstep((shape.height - (*g.peekInk - 8)) / 8);
    double chip = 0;
    if (chipOn) {
        const double u = ((g.pill.left - shape.left) / std::max(g.pill.left - g.peek.left, 1.0) - 0.3) / 0.62;
        const double lo = std::max(A + 0.015, 0.05);
        const double hi = std::max(A + 0.165, 0.2);
        chip = smoothstep(u) * ink * (1 - smoothstep((w - lo) / (hi - lo)));
    }
    const double lo2 = 0.34 + 0.26 * c, hi2 = 0.86 + 0.10 * c;
    const double content = smoothstep((w - lo2) / (hi2 - lo2));
    const double face = 1 - smoothstep((w - (A + 0.01)) / 0.12);
    const double g0 = std::max(A + 0.01, 0.08 + 0.34 * c);
    const double ground = smoothstep((w - g0) / ((0.42 + 0.34 * c) - g0));

    Look l;
    l.open = t;
    l.face = face;
    l.content = content;
    l.contentShift = hundredth(-(10 - 4 * c) * (1 - content));
    l.contentScale = std::round((0.985 + 0.015 * content) * 10000) / 10000;
    l.chip = chip;
    l.pets = 1 - chip;
    l.ground = ground;
    l.flash = 0;
    return l;
}

double MorphClock::left(double fallback, std::optional<double> due, double now) {
    return due ? std::max(*due - now, 0.0) : fallback;
}

SpringParams IslandMotion::params(IslandMode from, IslandMode to) {
    switch (to) {
    case IslandMode::expanded:
        return Springs::open();
    case IslandMode::peek:
        return from == IslandMode::expanded ? Springs::close : Springs::peek();
    case IslandMode::collapsed:
        return Springs::close;
    }
    return Springs::close;
}

SpringParams IslandMotion::tall(IslandMode from, IslandMode to) {
    switch (to) {
    case IslandMode::expanded:
        return Springs::openTall();
    case IslandMode::peek:
        return from == IslandMode::expanded ? Springs::closeTall : Springs::peekTall();
    case IslandMode::collapsed:
        return Springs::closeTall;
    }
    return Springs::closeTall;
}

Shape IslandMotion::clamp(const Shape& s, const Shape& f, const Shape& g) {
    return {(f.left < g.left && s.left > g.left) ? g.left : s.left,
            (g.right < f.right && s.right <= g.right) ? g.right : s.right,
            (g.height < f.height && s.height <= g.height) ? g.height : s.height};
}

MorphPlan IslandMotion::plan(const ShapeSpring& spring, double now, const IslandGeometry& geometry,
                             bool chipOn, double closing, double closingGoal, IslandMode target,
                             std::optional<double> faceFrom, double stepMs) {
    const double settle = spring.settleMs(1600);
    const double duration = std::max(settle - (now - spring.startedAt), stepMs);
    const auto n = std::max<qint64>(static_cast<qint64>(std::ceil(duration / stepMs)), 1);
    const SpringState s0 = spring.at(now);
    const double decay = stepMs < 0 ? 1 : std::exp(-stepMs / IslandLook::leanMs);

    MorphPlan plan;
    plan.duration = duration;
    plan.times.reserve(n + 1);
    plan.shapes.reserve(n + 1);
    plan.looks.reserve(n + 1);
    double close = closing;
    for (qint64 i = 0; i <= n; ++i) {
        const double time = std::min(static_cast<double>(i) * stepMs, duration);
        const Shape shape = clamp(spring.at(now + time).shape, s0.shape, spring.goal);
        if (i > 0) {
            close = closingGoal + (close - closingGoal) * decay;
            if (std::abs(close - closingGoal) <= 0.001) close = closingGoal;
        }
        Look look = IslandLook::look(shape, geometry, chipOn, close);
        if (faceFrom) look.face = *faceFrom * std::max(1 - time / IslandLook::faceFadeMs, 0.0);
        if (i > 0 && !plan.halfwayAt) {
            const double prev = plan.looks.last().open;
            const bool crossed = target == IslandMode::expanded ? (look.open >= halfway && prev < halfway)
                                                                : (look.open <= halfway && prev > halfway);
            if (crossed) plan.halfwayAt = time;
        }
        plan.times.append(time);
        plan.shapes.append(shape);
        plan.looks.append(look);
    }
    plan.shapes.last() = spring.goal;
    Look last = IslandLook::look(spring.goal, geometry, chipOn && target == IslandMode::peek, 0);
    if (faceFrom) last.face = 0;
    plan.looks.last() = last;
    return plan;
}

} // namespace vetra
