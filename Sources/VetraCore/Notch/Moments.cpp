#include "VetraCore/Notch/Moments.h"

#include "VetraCore/Support/EnumQText.h"

#include <cmath>

namespace vetra {

namespace {
constexpr EnumRow<Moment> kMoments[] = {
    {Moment::blink, "blink"}, {Moment::glance, "glance"}, {Moment::wave, "wave"}, {Moment::cheer, "cheer"},
    {Moment::alert, "alert"}, {Moment::doze, "doze"},     {Moment::wake, "wake"}, {Moment::squash, "squash"}};
} // namespace

QString rawValue(Moment moment) { return rawText(kMoments, moment); }

std::optional<Moment> parseMoment(const QString& raw) { return parseText(kMoments, raw); }

const MomentFacts& facts(Moment moment) {
    static const std::array<MomentFacts, 8> table{{
        {0, 1.0, 0.18, false, true, true, std::nullopt},
        {1, 4.0, 1.2, false, true, true, std::nullopt},
        {2, 1800, 1.6, true, false, false, std::nullopt},
        {4, 5.0, 1.15, true, false, false, std::nullopt},
        {5, 6.0, 1.5, true, false, false, std::nullopt},
        {2, 60, 2.2, false, false, true, 1.6},
        {3, 3.0, 1.6, false, false, true, 0.0},
        {6, 0.35, 0.8, false, false, false, std::nullopt},
    }};
    return table[std::size_t(moment)];
}

Moment momentFor(MomentEvent event) {
    switch (event) {
    case MomentEvent::agentChanged: return Moment::glance;
    case MomentEvent::agentDone: return Moment::cheer;
    case MomentEvent::agentAsks: return Moment::alert;
    case MomentEvent::timerDone: return Moment::cheer;
    case MomentEvent::dropped: return Moment::squash;
    case MomentEvent::hello: return Moment::wave;
    case MomentEvent::returned: return Moment::wake;
    }
    return Moment::glance;
}

bool AgentBeat::done() const {
    return activity == LiveActivity::finished || (activity == LiveActivity::waiting && waitingFor == WaitReason::reply);
}

MomentPose MomentPose::mix(const MomentPose& a, const MomentPose& b, double t) {
    auto m = [t](double x, double y) { return x + (y - x) * t; };
    return {m(a.dx, b.dx),     m(a.dy, b.dy), m(a.tilt, b.tilt), m(a.sx, b.sx),       m(a.sy, b.sy),
            m(a.shut, b.shut), m(a.look, b.look), m(a.paw, b.paw), m(a.pawAngle, b.pawAngle), m(a.eyes, b.eyes)};
}

// ---- pose curves

namespace {

double smoother(double x) { return x * x * x * (x * (6 * x - 15) + 10); }

double ramp(double t, double a, double b) {
    if (t <= a) return 0;
    if (t >= b) return 1;
    return smoother((t - a) / (b - a));
}

double bump(double t, double a, double m, double b) { return t <= m ? ramp(t, a, m) : 1 - ramp(t, m, b); }

// The first peak of the damped spring, so its first swing reaches exactly 1.
double peak(double f, double z) {
    if (f == 3.4 && z == 0.3) return 0.6406150654899921;
    if (f == 3.0 && z == 0.4) return 0.5525962025259592;
    if (f == 3.4 && z == 0.32) return 0.622165292839808;
    if (f == 3.2 && z == 0.35) return 0.595330024727817;
    const double w = 2 * M_PI * f, wd = w * std::sqrt(1 - z * z);
    const double u = std::atan(std::sqrt(1 - z * z) / z) / wd;
    return std::exp(-z * w * u) * std::sin(wd * u);
}

double wobble(double u, double f, double z) {
    if (u <= 0) return 0;
    const double w = 2 * M_PI * f;
    return std::exp(-z * w * u) * std::sin(w * std::sqrt(1 - z * z) * u) / peak(f, z);
}

} // namespace

namespace MomentCurves {

MomentPose pose(Moment moment, double t, double d) {
    const double D = facts(moment).duration;
    MomentPose p;
    if (!(t > 0 && t < D)) return p;
    const double E = 1 - ramp(t, D - 0.12, D);
    switch (moment) {
    case Moment::blink:
        p.eyes = 1;
        p.shut = bump(t, 0, 0.07, 0.18);
        break;
    case Moment::glance: {
        p.eyes = 1;
        p.look = d * (ramp(t, 0, 0.14) - ramp(t, 0.82, 1.1));
        const double T = ramp(t, 0.05, 0.32) - ramp(t, 0.8, 1.15);
        p.tilt = -3 * d * T;
        p.dx = 0.35 * d * T;
        p.shut = 0.55 * bump(t, 0.02, 0.08, 0.18);
        break;
    }
    case Moment::wave: {
        p.paw = ramp(t, 0, 0.16) - ramp(t, 1.38, 1.58);
        const double A = ramp(t, 0.14, 0.3) * (1 - ramp(t, 1.2, 1.45));
        const double phi = 2 * M_PI * 2.4 * (t - 0.22);
        p.tilt = 2.2 * E * A * std::sin(phi - 0.6);
        p.pawAngle = 50 * (ramp(t, 0, 0.34) - ramp(t, 1.3, 1.58)) + 18 * A * std::sin(phi);
        p.dy = 1.1 * bump(t, 0, 0.16, 0.42);
        const double B = bump(t, 0, 0.12, 0.34);
        p.sx = -0.02 * B;
        p.sy = 0.04 * B;
        break;
    }
    case Moment::cheer: {
        const double B1 = bump(t, 0, 0.12, 0.24), B2 = bump(t, 0.12, 0.24, 0.5), U = bump(t, 0.12, 0.4, 0.62);
        const double W = wobble(t - 0.6, 3.4, 0.32), W2 = wobble(t - 0.59, 3.4, 0.32);
        p.dy = E * (4.6 * U - 0.4 * B1 - 0.45 * W);
        p.sx = E * (0.07 * B1 - 0.05 * B2 + 0.09 * W2);
        p.sy = E * (0.08 * B2 - 0.1 * B1 - 0.13 * W2);
        p.tilt = 3 * d * bump(t, 0.2, 0.4, 0.62);
        break;
    }
    case Moment::alert: {
        const double L = ramp(t, 0.1, 0.4) - ramp(t, 1.05, 1.45);
        const double W = wobble(t, 3.0, 0.4);
        p.dx = 1.1 * d * L;
        p.tilt = -6 * d * L;
        p.dy = bump(t, 0, 0.11, 0.3) + 0.4 * L;
        p.sx = E * (0.05 * L - 0.03 * W);
        p.sy = E * (0.05 * L + 0.07 * W);
        break;
    }
    case Moment::doze: {
        p.eyes = 1 - ramp(t, 1.6, 1.85);
        p.shut = 0.5 * ramp(t, 0.1, 0.9) - 0.22 * bump(t, 0.95, 1.05, 1.2) + 0.5 * ramp(t, 1.15, 1.55);
        const double S = ramp(t, 0.1, 1.5) * (1 - ramp(t, 1.6, 2.2));
        p.dy = -0.9 * S;
        p.tilt = 3 * S;
        p.sx = 0.015 * S;
        p.sy = -0.035 * S;
        break;
    }
    case Moment::wake: {
        p.eyes = ramp(t, 0.12, 0.3);
        p.shut = 0.75 * (1 - ramp(t, 0.15, 0.7)) + bump(t, 1.18, 1.24, 1.36);
        const double U = bump(t, 0.12, 0.55, 0.95);
        const double W = wobble(t - 0.92, 3.2, 0.35);
        p.dy = 0.8 * U;
        p.sx = E * (0.04 * W - 0.06 * U);
        p.sy = E * (0.12 * U - 0.06 * W);
        p.tilt = 3.5 * std::sin(2 * M_PI * 3 * (t - 0.95)) * ramp(t, 0.95, 1.05) * (1 - ramp(t, 1.2, 1.5));
        break;
    }
    case Moment::squash: {
        const double W = wobble(t, 3.4, 0.3);
        p.dy = -0.5 * E * W;
        p.sx = 0.11 * E * W;
        p.sy = -0.16 * E * W;
        break;
    }
    }
    return p;
}

QList<MomentPose> samples(Moment moment, double rate, double dir) {
    const double duration = facts(moment).duration;
    const int n = int(std::ceil(duration * rate));
    QList<MomentPose> out;
    out.reserve(n + 1);
    for (int j = 0; j <= n; ++j) out.append(pose(moment, duration * j / n, dir));
    return out;
}

std::optional<double> sparkle(double t) {
    if (t > 0.32 && t < 1.05) return (t - 0.32) / 0.73;
    return std::nullopt;
}

} // namespace MomentCurves

// ---- random draws

std::uint64_t MomentRandom::next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t MomentRandom::next(std::uint64_t upperBound) {
    __extension__ using U128 = unsigned __int128;
    U128 m = U128(next()) * upperBound;
    if (std::uint64_t(m) < upperBound) {
        const std::uint64_t t = (0 - upperBound) % upperBound;
        while (std::uint64_t(m) < t) m = U128(next()) * upperBound;
    }
    return std::uint64_t(m >> 64);
}

double MomentRandom::closed(double lo, double hi) {
    constexpr std::uint64_t top = std::uint64_t(1) << 53;
    const std::uint64_t k = next(top + 1);
    if (k == top) return hi;
    return lo + (hi - lo) * (double(k) * 0x1p-53);
}

double MomentRandom::unit() {
    for (;;) {
        const double u = double(next() & ((std::uint64_t(1) << 53) - 1)) * 0x1p-53;
        if (u < 1) return u;
    }
}

BlinkClock::Next BlinkClock::next() {
    const double delay = rng.closed(rangeLow, rangeHigh);
    const bool twice = rng.unit() < doubles;
    return {delay, twice};
}

const QList<Loop>& FocusBreath::tracks() {
    static const QList<Loop> loops{
        Loop(QStringLiteral("transform.scale.y"), {0, 0.024, 0}, {0, 0.5, 1}, period, true),
        Loop(QStringLiteral("transform.scale.x"), {0, -0.008, 0}, {0, 0.5, 1}, period, true),
    };
    return loops;
}

// ---- director

std::optional<Moment> MomentDirector::start(Moment moment, double at, bool live, bool lowPower) {
    const MomentFacts& f = facts(moment);
    if (lowPower && f.ambient) return std::nullopt;
    if (const auto it = last_.find(moment); it != last_.end() && at - it->second < f.cooldown) return std::nullopt;
    if (!live) {
        if (f.holds && !(held_ && facts(held_->moment).priority > f.priority)) held_ = Held{moment, at};
        return std::nullopt;
    }
    if (busy_ && at < busy_->until && f.priority < busy_->priority) return std::nullopt;
    last_[moment] = at;
    busy_ = Busy{at + f.duration, f.priority};
    if (moment == Moment::doze) dozing_ = true;
    if (moment == Moment::wake) dozing_ = false;
    if (held_ && held_->moment == moment) held_.reset();
    return moment;
}

std::optional<Moment> MomentDirector::on(MomentEvent event, double at, bool live, bool lowPower) {
    lastActivity_ = at;
    Moment m = momentFor(event);
    if (dozing_ && m != Moment::squash) m = Moment::wake;
    return start(m, at, live, lowPower);
}

std::optional<Moment> MomentDirector::shown(double at, bool lowPower) {
    if (!held_) return std::nullopt;
    const Held h = *held_;
    held_.reset();
    if (at - h.at > holdFor && h.moment != Moment::wave) return std::nullopt;
    last_.erase(h.moment);
    return start(h.moment, at, true, lowPower);
}

std::optional<double> MomentDirector::dozeIn(double at, bool idle) const {
    if (!idle || dozing_) return std::nullopt;
    return std::max(0.0, lastActivity_ + dozeAfter - at);
}

bool MomentDirector::screensOff(double seconds) {
    if (seconds >= sleptAfter) {
        dozing_ = true;
        return true;
    }
    return false;
}

bool MomentDirector::panelOpened(double at) {
    const bool hello = !lastOpen_ || at - *lastOpen_ >= helloAfter;
    lastOpen_ = at;
    return hello;
}

std::optional<MomentEvent> MomentDirector::agentsNow(const QHash<QString, AgentBeat>& beats) {
    if (!seeded_) {
        agents_ = beats;
        seeded_ = true;
        return std::nullopt;
    }
    auto asks = [](const AgentBeat& b) {
        return b.activity == LiveActivity::waiting && b.waitingFor != WaitReason::reply;
    };
    int strongest = 0; // 1 changed, 2 done, 3 asks
    for (auto it = beats.cbegin(); it != beats.cend(); ++it) {
        const auto before = agents_.constFind(it.key());
        const bool had = before != agents_.cend();
        if (had && *before == it.value()) continue;
        int kind = 1;
        if (asks(it.value()) && !(had && asks(*before))) kind = 3;
        else if (it.value().done() && had && !before->done()) kind = 2;
        strongest = std::max(strongest, kind);
    }
    if (strongest == 0) {
        for (auto it = agents_.cbegin(); it != agents_.cend(); ++it)
            if (!beats.contains(it.key())) {
                strongest = 1;
                break;
            }
    }
    agents_ = beats;
    switch (strongest) {
    case 3: return MomentEvent::agentAsks;
    case 2: return MomentEvent::agentDone;
    case 1: return MomentEvent::agentChanged;
    default: return std::nullopt;
    }
}

} // namespace vetra
