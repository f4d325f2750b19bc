#include "VetraCore/Summary/SummaryPulse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vetra::SummaryPulse {

double phase(double t, double period) {
    double ph = std::fmod(t / period, 1.0);
    if (ph < 0) ph += 1;
    return ph >= 1 ? 0 : ph;
}

Pulse halo(double t, double period, double grow) {
    const double u = phase(t, period) * period / std::min(period, haloRise);
    if (u >= 1) return {grow, 0};
    const double e = 1 - (1 - u) * (1 - u);
    const double opacity = u < 0.15 ? u * 0.55 / 0.15 : (1 - (u - 0.15) / 0.85) * 0.55;
    return {1 + (grow - 1) * e, opacity};
}

double bar(int i, double t) {
    const double w = 2 * std::numbers::pi * phase(t, barsPeriod);
    const double b = 2.1 * i;
    const double a = std::sin(b + w * (i % 2 + 2));
    const double c = std::sin(1.7 * b + w * (i + 3));
    return std::clamp((0.6 * a + 0.4 * c) * 0.38 + 0.62, 0.3, 1.0);
}

double edge(double t) { return 0.55 - 0.35 * std::cos(2 * std::numbers::pi * phase(t, edgePeriod)); }

double sweep(double t) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase(t, sweepPeriod)); }

QList<double> samples(double span, int count, const std::function<double(double)>& f) {
    QList<double> out;
    if (count <= 0) return out;
    out.reserve(count + 1);
    for (int j = 0; j <= count; ++j) out.append(f(double(j) / count * span));
    return out;
}

QList<double> steps(double period, const std::function<double(double)>& f) {
    const int count = int(std::lround(period * stepsPerSecond));
    QList<double> out = samples(period, std::max(count, 1), f);
    out.removeLast();
    return out;
}

double passStart(double t, double period) { return period > 0 ? std::floor(t / period) * period : t; }

} // namespace vetra::SummaryPulse
