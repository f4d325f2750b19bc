#include "VetraCore/Notch/Goo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vetra {

namespace {

double S(double x) {
    if (!(x >= 0)) x = 0;
    x = std::min(x, 1.0);
    return x * x * (3 - 2 * x);
}

// One value pulled towards a target by a damped spring, advanced in 1 ms steps.
struct Spring1 {
    double p = 0;
    double v = 0;
    double omega = 0;
    double zeta = 0;
    double lastA = 0;

    Spring1(double start, double response, double damping)
        : p(start), omega(2 * std::numbers::pi / response), zeta(damping) {}
    void step(double target) {
        lastA = -omega * omega * (p - target) - 2 * zeta * omega * v;
        v += lastA * 0.001;
        p += v * 0.001;
    }
};

// Squash and stretch of a bubble from its horizontal motion.
std::pair<double, double> stretched(double rad, double vx, double ax, double dir) {
    const double u = dir * vx;
    const double a = dir * ax;
    const double braking = u >= 0 ? std::max(-a, 0.0) : std::max(a, 0.0);
    const double k = std::abs(u) / 2600 - braking / 140000;
    const double s = k >= 0.1 ? 1.1 : std::max(k, -0.08) + 1;
    return {rad * s, rad / s};
}

// Frames at 0, stepMs, 2 stepMs ... taken at the first whole millisecond that reaches each.
struct FrameClock {
    double step;
    long long k = 0;
    bool due(int o) {
        if (o < Goo::frameMs(k, step)) return false;
        ++k;
        return true;
    }
};
} // namespace

namespace Goo {

long long frameMs(long long k, double stepMs) {
    // A step of 1000 / n ms (a display rate of n Hz) is counted in whole numbers, so that
    // frame 27 at 60 Hz lands on 450 ms, not on 451 through a rounding error.
    if (stepMs > 0) {
        const long long hz = std::llround(1000 / stepMs);
        if (hz > 0 && std::abs(1000.0 / double(hz) - stepMs) < 1e-9) return (k * 1000 + hz - 1) / hz;
    }
    return static_cast<long long>(std::ceil(double(k) * stepMs - 1e-9));
}

Frame rest(double edge, double height, double gap, double dir) {
    const double r = height / 2;
    return Frame{0, {edge - dir * r, r}, r, {edge + dir * (r + gap), r}, r, r, std::nullopt, 1, 1};
}

double spread(double d, double start, double end) {
    if (d <= start) return 0.6;
    const double f = std::clamp(end - start >= 0.5 ? (d - start) / (end - start) : (d - start) * 2, 0.0, 1.0);
    return 0.03 + 0.6 * (1 - f * f * f);
}

std::optional<QList<Point>> metaball(Point c1, double r1, Point c2, double r2, double v, double h) {
    if (!(r1 > 0) || !(r2 > 0)) return std::nullopt;
    const double d = std::hypot(c2.x - c1.x, c2.y - c1.y);
    if (!(d > std::abs(r1 - r2) + 0.01)) return std::nullopt;
    double u1 = 0, u2 = 0;
    if (d < r1 + r2) {
        u1 = std::acos(std::clamp((r1 * r1 + d * d - r2 * r2) / (2 * r1 * d), -1.0, 1.0));
        u2 = std::acos(std::clamp((r2 * r2 + d * d - r1 * r1) / (2 * r2 * d), -1.0, 1.0));
    }
    const double theta = std::atan2(c2.y - c1.y, c2.x - c1.x);
    const double m = std::acos(std::clamp((r1 - r2) / d, -1.0, 1.0));
    const double a1 = theta + u1 + (m - u1) * v;
    const double a2 = theta - u1 - (m - u1) * v;
    const double a3 = theta + std::numbers::pi - u2 - (std::numbers::pi - u2 - m) * v;
    const double a4 = theta - std::numbers::pi + u2 + (std::numbers::pi - u2 - m) * v;
    const auto on = [](Point c, double r, double a) {
        return Point{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    };
    const Point p1 = on(c1, r1, a1), p2 = on(c1, r1, a2), p3 = on(c2, r2, a3), p4 = on(c2, r2, a4);
    const double k =
        std::min(2 * d / (r1 + r2), 1.0) * std::min(std::hypot(p1.x - p3.x, p1.y - p3.y) / (r1 + r2), v * h);
    const auto handlePoint = [](Point p, double len, double a) {
        return Point{p.x + len * std::cos(a), p.y + len * std::sin(a)};
    };
    const Point h1 = handlePoint(p1, k * r1, a1 - std::numbers::pi / 2);
    const Point h2 = handlePoint(p2, k * r1, a2 + std::numbers::pi / 2);
    const Point h3 = handlePoint(p3, k * r2, a3 + std::numbers::pi / 2);
    const Point h4 = handlePoint(p4, k * r2, a4 - std::numbers::pi / 2);
    return QList<Point>{p1, h1, h3, p3, p4, h4, h2, p2};
}

QList<Frame> split(double edge, double height, double gap, double dir, double stepMs) {
    const double r = height / 2;
    const double g = edge - r * dir;
    const double X = edge + (r + gap) * dir;
    Spring1 x(edge - 0.5 * r * dir, 0.4, 0.74);
    Spring1 rad(0.42 * r, 0.3, 0.85);
    Spring1 s(0, 0.2, 0.42);
    bool torn = false;
    double tearAt = 0;
    FrameClock clock{stepMs};
    QList<Frame> frames;
    for (int o = 0; o <= splitMs; ++o) {
        const double cx = g + s.p * dir;
        const bool frame = clock.due(o);
        const auto [rx, ry] = stretched(rad.p, x.v, x.lastA, dir);
        bool kick = false;
        if (!torn && std::abs(x.p - cx) > r + rad.p + tearGap) {
            torn = true;
            tearAt = o;
            kick = true;
        }
        if (frame) {
            Frame f{static_cast<double>(o), {cx, r}, r, {x.p, r}, rx, ry, std::nullopt, 0, 0};
            if (torn) {
                f.glyph = S((o - tearAt - 40) / 160);
            } else {
                f.neck = metaball({cx, r}, r, {x.p, r}, ry,
                                  spread(std::abs(x.p - cx), r + rad.p, r + rad.p + tearGap), handle);
            }
            f.glyphScale = 0.82 + 0.18 * f.glyph;
            frames.append(f);
        }
        const double pull =
            torn ? 0 : std::clamp(3.2 * ((std::abs(x.p - g) - (r + rad.p)) / tearGap), 0.0, 3.2);
        if (kick) x.v += 70 * dir;
        x.step(X);
        rad.step(r);
        s.step(pull);
    }
    if (!frames.isEmpty()) {
        const double t = frames.last().t;
        frames.last() = rest(edge, height, gap, dir);
        frames.last().t = t;
    }
    return frames;
}

QList<Frame> merge(double edge, double height, double gap, double dir, double stepMs) {
    const double r = height / 2;
    const double a = edge - r * dir;
    Spring1 m(edge + (r + gap) * dir, 0.36, 1.0);
    Spring1 s(0, 0.18, 0.6);
    double pull = 0;
    FrameClock clock{stepMs};
    QList<Frame> frames;
    for (int o = 0; o <= mergeMs; ++o) {
        if (clock.due(o)) {
            const double w = std::abs(m.p - a);
            const double A = (w - 0.25 * r) / (1.75 * r);
            const double rad = A >= 1 ? r : r * (0.3 + 0.7 * std::max(A, 0.0));
            const auto [rx, ry] = stretched(rad, m.v, m.lastA, dir);
            const double cx = a + s.p * dir;
            Frame f{static_cast<double>(o), {cx, r}, r, {m.p, r}, rx, ry, std::nullopt, 1 - S(o / 110.0), 0};
            if (w < r + rad + bridgeGap)
                f.neck = metaball({cx, r}, r, {m.p, r}, ry, spread(w, r + rad, r + rad + bridgeGap), handle);
            f.glyphScale = 0.82 + 0.18 * f.glyph;
            frames.append(f);
        }
        if (o >= 70) m.step(edge - 0.55 * r * dir);
        const double B = 1 - (std::abs(m.p - a) - r) / (2 * r);
        pull = B >= 1 ? 2.6 : (B < 0 ? 0 : 2.6 * B);
        s.step(o < 340 ? pull : 0);
    }
    return frames;
}

QList<Frame> absorb(double edge, double height, double dir, double from, std::optional<double> y,
                    double stepMs) {
    const double r = height / 2;
    const double c0 = edge - r * dir;
    Spring1 bx(from, 0.26, 1.0);
    Spring1 by(y.value_or(r), 0.22, 0.9);
    Spring1 s(0, 0.22, 0.5);
    FrameClock clock{stepMs};
    QList<Frame> frames;
    for (int t = 0; t <= absorbMs; ++t) {
        if (clock.due(t)) {
            const double f = 1 - 0.7 * S(t / absorbMs);
            const double rad = r * f;
            const double cx = c0 + s.p * dir;
            const double dist = std::hypot(bx.p - cx, by.p - r);
            const auto [rx, ry] = stretched(rad, bx.v, bx.lastA, dir);
            frames.append(Frame{
                static_cast<double>(t),
                {cx, r},
                r,
                {bx.p, by.p},
                rx,
                ry,
                metaball({cx, r}, r, {bx.p, by.p}, ry, spread(dist, r + rad, r + rad + bridgeGap), handle),
                f,
                0.82 + 0.18 * f});
        }
        bx.step(edge - 1.1 * r * dir);
        by.step(r);
        s.step(t < 110 ? 3.4 : 0);
    }
    return frames;
}

} // namespace Goo

namespace MorphFade {

namespace {
std::optional<BlurRadii> gRadii = BlurRadii{3, 8};
double thousandth(double x) { return std::round(x * 1000) / 1000; }
} // namespace

std::optional<BlurRadii> radii() { return gRadii; }
void setRadii(std::optional<BlurRadii> r) { gRadii = r; }
double near() { return gRadii ? gRadii->near : 3; }
double far() { return gRadii ? gRadii->far : 8; }

Weights weights(double progress) {
    double x = progress;
    if (!(x >= 0)) x = 0;
    x = std::min(x, 1.0);
    const double a = S((x - 0.1) / 0.35);
    const double b = S((x - 0.35) * 2);
    return {thousandth(x * (1 - a)), thousandth(x * a * (1 - b)), thousandth(x * b)};
}

WeightTracks weights(const QList<double>& progress) {
    WeightTracks out;
    for (double p : progress) {
        const Weights w = weights(p);
        out.far << w.far;
        out.near << w.near;
        out.sharp << w.sharp;
    }
    return out;
}

QList<double> progress(const MorphPlan& plan) {
    QList<double> out;
    if (plan.shapes.isEmpty()) return out;
    const double h0 = plan.shapes.first().height, h1 = plan.shapes.last().height;
    for (const Shape& s : plan.shapes)
        out.append(std::abs(h1 - h0) > 1 ? std::clamp((s.height - h0) / (h1 - h0), 0.0, 1.0) : 1.0);
    return out;
}

ChipTrack chip(const MorphPlan& plan, const Shape& peek, bool arriving) {
    ChipTrack t;
    const QList<double> p = progress(plan);
    for (qsizetype i = 0; i < plan.shapes.size(); ++i) {
        const Shape& s = plan.shapes[i];
        t.scale.append(std::clamp(
            std::min(s.width() / std::max(peek.width(), 1.0), s.height / std::max(peek.height, 1.0)), 0.45,
            1.0));
        t.shown.append(arriving ? S(p[i] / 0.45) : 1 - S(p[i] / 0.55));
    }
    if (arriving && !t.scale.isEmpty()) {
        t.scale.last() = 1;
        t.shown.last() = 1;
    }
    return t;
}

std::pair<double, double> fromAnchor(std::pair<double, double> point, std::pair<double, double> anchor,
                                     std::pair<double, double> size) {
    return {point.first - anchor.first * size.first, point.second - anchor.second * size.second};
}

} // namespace MorphFade

namespace ClockMorph {

bool clockTravels(IslandMode from, IslandMode to, bool pillClock, Rest rest) {
    if (!pillClock || rest != Rest::pill) return false;
    return (from == IslandMode::collapsed && to == IslandMode::expanded) ||
           (from == IslandMode::expanded && to == IslandMode::collapsed);
}

QList<double> travel(const QList<double>& heights, const QList<double>& times, double pill, double panel,
                     bool opening, double hold) {
    QList<double> p;
    for (double h : heights)
        p.append(std::clamp((h - pill) / std::max(panel - pill, 1.0), -overshoot, 1 + overshoot));
    if (opening) return p;
    const qsizetype n = std::min(p.size(), times.size());
    qsizetype i = -1;
    for (qsizetype k = 0; k < n; ++k) {
        if (times[k] >= hold) {
            i = k;
            break;
        }
    }
    if (i < 0) i = n < 2 ? 0 : n - 1;
    const double ref = std::max(i < p.size() ? p[i] : 0.0, 0.001);
    QList<double> out;
    for (qsizetype k = 0; k < n; ++k)
        out.append(times[k] < hold ? 1.0 : std::min(p[k] / ref, 1.0));
    return out;
}

double landedAt(const QList<double>& track, const QList<double>& times, double goal, double within) {
    const qsizetype n = std::min(track.size(), times.size());
    if (times.isEmpty()) return 0;
    if (n == 0) return times.last();
    qsizetype k = n - 1;
    if (std::abs(track[k] - goal) > within) return times[k];
    while (k > 0 && std::abs(track[k - 1] - goal) <= within)
        --k;
    return times[k];
}

double barLook(double p) {
    const double v = (p - 0.25) / 0.6;
    if (!(v >= 0)) return 0;
    return std::min(v, 1.0);
}

Split split(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char(' '));
    if (at < 0) return {QString(), text};
    return {text.left(at), text.mid(at + 1)};
}

} // namespace ClockMorph

} // namespace vetra
