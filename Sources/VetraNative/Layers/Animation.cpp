#include "VetraNative/Layers/Animation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vetra {

// ---------------------------------------------------------------- timing

double Animation::simpleDuration(double inherited) const {
    if (duration > 0) return duration;
    if (inherited > 0) return inherited;
    return naturalDuration();
}

double Animation::activeDuration(double inherited) const {
    const double cycle = simpleDuration(inherited) * (autoreverses ? 2 : 1);
    const double repeats = repeatCount > 0 ? repeatCount : 1;
    if (std::isinf(repeats)) return repeatForever;
    return cycle * repeats;
}

bool Animation::isFinished(double parentTime, double inherited) const {
    const double active = activeDuration(inherited);
    if (std::isinf(active) || speed <= 0) return false;
    return (parentTime - beginTime) * speed >= active;
}

std::optional<double> Animation::passTime(double parentTime, double inherited) const {
    const double d = simpleDuration(inherited);
    const double active = activeDuration(inherited);
    const bool fillBackwards = fillMode == FillMode::Backwards || fillMode == FillMode::Both;
    const bool fillForwards = fillMode == FillMode::Forwards || fillMode == FillMode::Both;

    double a = (parentTime - beginTime) * speed;
    bool atEnd = false;
    if (a < 0) {
        if (!fillBackwards) return std::nullopt;
        a = 0;
    } else if (a >= active) {
        // The very end still shows the last value, so a group child that ends with its
        // group does not blink back to the model on the last frame.
        if (a > active && !fillForwards) return std::nullopt;
        a = active;
        atEnd = true;
    }
    if (d <= 0) return 0.0;

    const double cycle = d * (autoreverses ? 2 : 1);
    double t;
    if (atEnd) {
        // End of the last (possibly partial) pass.
        const double repeats = repeatCount > 0 ? repeatCount : 1;
        const double lastCycle = std::ceil(repeats) - 1;
        t = active - lastCycle * cycle;
    } else {
        double local = a + timeOffset;
        if (std::isfinite(active) && active > 0) {
            local = std::fmod(local, active);
            if (local < 0) local += active;
        }
        t = local - std::floor(local / cycle) * cycle;
    }
    if (autoreverses && t > d) t = 2 * d - t;
    t = std::clamp(t, 0.0, d);
    if (timingFunction) t = timingFunction->evaluate(t / d) * d;
    return t;
}

std::optional<double> Animation::nextChange(double parentTime, double inherited) const {
    constexpr double never = std::numeric_limits<double>::infinity();
    if (speed <= 0) return never;
    const double a = (parentTime - beginTime) * speed;
    if (a < 0) return beginTime; // holds still (first value or nothing) until it begins
    if (a >= activeDuration(inherited)) return never;
    return std::nullopt;
}

// ---------------------------------------------------------------- property animations

namespace {

// The value that adds nothing: 0, a zero point, the identity transform, ...
LayerValue zeroLike(const LayerValue& v) {
    if (std::holds_alternative<Transform>(v)) return Transform::identity(); // adding is concatenating
    return layervalue::interpolate(v, layervalue::add(v, v), -1.0);
}

} // namespace

void PropertyAnimation::apply(LayerProperties& p, double parentTime, double inherited) const {
    if (!keyPath_.isValid()) return;
    const double d = simpleDuration(inherited);
    const auto t = passTime(parentTime, inherited);
    if (!t) return;
    const LayerValue below = keyPath_.get(p);
    LayerValue v = valueAt(*t, d, additive ? LayerValue() : below);
    if (layervalue::isEmpty(v)) return;
    if (additive) v = layervalue::add(below, v);
    keyPath_.set(p, v);
}

BasicAnimation::BasicAnimation(const QString& keyPath, LayerValue from, LayerValue to, double duration_)
    : PropertyAnimation(keyPath) {
    fromValue = std::move(from);
    toValue = std::move(to);
    duration = duration_;
}

LayerValue BasicAnimation::valueAt(double t, double d, const LayerValue& below) const {
    using namespace layervalue;
    const bool hasFrom = !isEmpty(fromValue), hasTo = !isEmpty(toValue), hasBy = !isEmpty(byValue);
    LayerValue a, b;
    if (hasFrom && hasTo) {
        a = fromValue;
        b = toValue;
    } else if (hasFrom && hasBy) {
        a = fromValue;
        b = add(fromValue, byValue);
    } else if (hasBy && hasTo) {
        b = toValue;
        a = interpolate(toValue, add(toValue, byValue), -1.0);
    } else if (hasFrom) {
        a = fromValue;
        b = below;
    } else if (hasTo) {
        a = below;
        b = toValue;
    } else if (hasBy) {
        a = below;
        b = add(below, byValue);
    } else {
        return {};
    }
    // For an additive animation "below" is empty, so a missing end is a zero offset.
    if (isEmpty(a)) a = zeroLike(b);
    if (isEmpty(b)) b = zeroLike(a);
    return interpolate(a, b, progress(t, d));
}

// ---------------------------------------------------------------- springs

SpringAnimation::SpringAnimation(const QString& keyPath, LayerValue from, LayerValue to, double mass_,
                                 double stiffness_, double damping_)
    : BasicAnimation(keyPath, std::move(from), std::move(to)) {
    mass = mass_;
    stiffness = stiffness_;
    damping = damping_;
}

namespace {

// The unit displacement x(t) of a damped harmonic oscillator m x'' + c x' + k x = 0 with
// x(0) = 1 and x'(0) = −v0 (progress = 1 − x), and an envelope that bounds |x| from above.
struct Oscillator {
    double w0, zeta, wd = 0, A = 1, B = 0, r1 = 0, r2 = 0, C1 = 0, C2 = 0;
    enum { Under, Critical, Over } regime;

    Oscillator(double m, double k, double c, double v0) {
        m = m > 0 ? m : 1;
        k = k > 0 ? k : 1;
        c = std::max(c, 0.0);
        w0 = std::sqrt(k / m);
        zeta = c / (2 * std::sqrt(k * m));
        if (std::abs(zeta - 1) < 1e-9) {
            regime = Critical;
            B = w0 - v0; // x = (1 + B t) e^(−w0 t)
        } else if (zeta < 1) {
            regime = Under;
            wd = w0 * std::sqrt(1 - zeta * zeta);
            B = (zeta * w0 - v0) / wd; // x = e^(−ζ w0 t) (cos wd t + B sin wd t)
        } else {
            regime = Over;
            const double s = std::sqrt(zeta * zeta - 1);
            r1 = -w0 * (zeta - s);
            r2 = -w0 * (zeta + s);
            C2 = (-v0 - r1) / (r2 - r1); // x = C1 e^(r1 t) + C2 e^(r2 t)
            C1 = 1 - C2;
        }
    }

    double x(double t) const {
        switch (regime) {
        case Under:
            return std::exp(-zeta * w0 * t) * (A * std::cos(wd * t) + B * std::sin(wd * t));
        case Critical:
            return (A + B * t) * std::exp(-w0 * t);
        case Over:
            return C1 * std::exp(r1 * t) + C2 * std::exp(r2 * t);
        }
        return 0;
    }

    double envelope(double t) const {
        switch (regime) {
        case Under:
            return std::exp(-zeta * w0 * t) * std::hypot(A, B);
        case Critical:
            return (std::abs(A) + std::abs(B) * t) * std::exp(-w0 * t);
        case Over:
            return std::abs(C1) * std::exp(r1 * t) + std::abs(C2) * std::exp(r2 * t);
        }
        return 0;
    }
};

// A spring has settled once what is left of its travel stays under a thousandth of the
// whole distance: the first time from which the envelope of the oscillation (which bounds
// every later swing) is below 0.001, found to the millisecond. An undamped spring never
// settles; it is cut off after a minute.
constexpr double settleEpsilon = 0.001;
constexpr double settleLimit = 60.0;

} // namespace

double SpringAnimation::springProgress(double t) const {
    return 1.0 - Oscillator(mass, stiffness, damping, initialVelocity).x(std::max(t, 0.0));
}

double SpringAnimation::settlingDuration() const {
    const std::array<double, 4> params{mass, stiffness, damping, initialVelocity};
    if (params == settledFor_) return settled_;
    settledFor_ = params;
    settled_ = computeSettlingDuration();
    return settled_;
}

double SpringAnimation::computeSettlingDuration() const {
    const Oscillator osc(mass, stiffness, damping, initialVelocity);
    if (osc.regime == Oscillator::Under) {
        if (osc.zeta <= 0) return settleLimit;
        const double t = std::log(std::hypot(osc.A, osc.B) / settleEpsilon) / (osc.zeta * osc.w0);
        return std::clamp(std::ceil(t * 1000 - 1e-9) / 1000, 0.0, settleLimit);
    }
    // Critical and over-damped envelopes rise at most once and then fall for good, so the
    // last millisecond above the threshold is found by stepping past the peak.
    double last = 0;
    for (int ms = 0; ms <= int(settleLimit * 1000); ++ms) {
        const double t = ms / 1000.0;
        if (osc.envelope(t) >= settleEpsilon) {
            last = t;
        } else if (osc.envelope(t + 0.001) <= osc.envelope(t)) {
            return ms == 0 ? 0.0 : std::max(last + 0.001, t);
        }
    }
    return settleLimit;
}

double SpringAnimation::progress(double t, double) const { return springProgress(t); }

// ---------------------------------------------------------------- keyframes

LayerValue KeyframeAnimation::valueAt(double t, double d, const LayerValue& below) const {
    Q_UNUSED(below);
    const qsizetype n = values.size();
    if (n == 0) return {};
    if (n == 1) return values[0];
    const double f = d > 0 ? std::clamp(t / d, 0.0, 1.0) : 1.0;

    if (calculationMode == CalculationMode::Discrete) {
        // Value i holds from its key time until the next one.
        qsizetype index = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double k = keyTimes.size() >= n ? keyTimes[i] : double(i) / double(n);
            if (f >= k) index = i;
        }
        return values[index];
    }

    auto keyTime = [&](qsizetype i) {
        return keyTimes.size() == n ? keyTimes[i] : double(i) / double(n - 1);
    };
    if (f <= keyTime(0)) return values[0];
    if (f >= keyTime(n - 1)) return values[n - 1];
    qsizetype i = 0;
    while (i < n - 2 && f >= keyTime(i + 1))
        ++i;
    const double t1 = keyTime(i), t2 = keyTime(i + 1);
    if (t2 <= t1) return values[i + 1];
    double u = (f - t1) / (t2 - t1);
    if (i < timingFunctions.size()) u = timingFunctions[i].evaluate(u);

    if (calculationMode == CalculationMode::Linear)
        return layervalue::interpolate(values[i], values[i + 1], u);

    // Cubic: a Catmull-Rom segment through values i and i + 1, with tangents scaled to
    // uneven key times; the ends repeat their value (as if one more equal step lay there).
    const qsizetype i0 = std::max<qsizetype>(i - 1, 0), i3 = std::min<qsizetype>(i + 2, n - 1);
    const double t0 = i0 == i ? t1 - (t2 - t1) : keyTime(i0);
    const double t3 = i3 == i + 1 ? t2 + (t2 - t1) : keyTime(i3);
    const double s1 = (t2 - t1) / std::max(t2 - t0, 1e-12);
    const double s2 = (t2 - t1) / std::max(t3 - t1, 1e-12);
    const double u2 = u * u, u3 = u2 * u;
    const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    const LayerValue v[4] = {values[i0], values[i], values[i + 1], values[i3]};
    const double w[4] = {-h10 * s1, h00 - h11 * s2, h01 + h10 * s1, h11 * s2};
    return layervalue::combine(v, w);
}

// ---------------------------------------------------------------- transitions

std::optional<double> FadeTransition::progressAt(double parentTime) const {
    const auto t = passTime(parentTime);
    if (!t) return std::nullopt;
    const double d = simpleDuration();
    return d > 0 ? *t / d : 1.0;
}

std::optional<double> KeyframeAnimation::nextChange(double parentTime, double inherited) const {
    auto base = Animation::nextChange(parentTime, inherited);
    if (base || calculationMode != CalculationMode::Discrete || timingFunction || autoreverses) return base;
    const double d = simpleDuration(inherited);
    const qsizetype n = values.size();
    if (d <= 0 || n == 0) return base;
    // The next step boundary within the pass (the pass's end starts the next pass).
    const double a = (parentTime - beginTime) * speed;
    double pos = std::fmod(a + timeOffset, d);
    if (pos < 0) pos += d;
    double boundary = d;
    for (qsizetype i = 0; i < n; ++i) {
        const double k = (keyTimes.size() >= n ? keyTimes[i] : double(i) / double(n)) * d;
        if (k > pos + 1e-9) boundary = std::min(boundary, k);
    }
    const double next = std::min(a + (boundary - pos), activeDuration(inherited));
    return beginTime + next / speed;
}

// ---------------------------------------------------------------- groups

AnimationGroup::AnimationGroup(const AnimationGroup& other) : Animation(other) {
    for (const auto& a : other.animations)
        animations.push_back(a ? a->clone() : nullptr);
}

double AnimationGroup::naturalDuration() const {
    double longest = 0;
    for (const auto& a : animations) {
        if (!a) continue;
        const double end = a->beginTime + a->activeDuration();
        if (std::isfinite(end)) longest = std::max(longest, end);
    }
    return longest > 0 ? longest : 0.25;
}

void AnimationGroup::apply(LayerProperties& p, double parentTime, double inherited) const {
    const double d = simpleDuration(inherited);
    const auto t = passTime(parentTime, inherited);
    if (!t) return;
    for (const auto& a : animations) {
        if (a) a->apply(p, *t, d);
    }
}

} // namespace vetra
