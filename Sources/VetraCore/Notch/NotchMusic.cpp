#include "VetraCore/Notch/NotchMusic.h"

#include <algorithm>
#include <cmath>

namespace vetra {

void Spectrum::power(const float* magnitudes, int count, double sampleRate, int fftSize, std::vector<double>& into,
                     const double* edgesIn, int edgeCount) {
    if (fftSize <= 0 || sampleRate <= 0 || edgeCount < 2) return;
    const std::size_t bands = std::min(std::size_t(edgeCount - 1), into.size());
    const double W = sampleRate / fftSize;
    for (std::size_t i = 0; i < bands; ++i) {
        into[i] = -120;
        const int lo = std::max(int(std::ceil(edgesIn[i] / W)), 1);
        const int hi = std::min(std::max(int(std::ceil(edgesIn[i + 1] / W)) - 1, lo), count - 1);
        if (lo >= count) continue;
        double sum = 0;
        for (int k = lo; k <= hi; ++k) sum += double(magnitudes[k]) * double(magnitudes[k]);
        if (sum > 0) into[i] = std::max(10 * std::log10(sum / 1.5), -120.0);
    }
}

std::vector<double> Spectrum::power(const std::vector<float>& magnitudes, double sampleRate, int fftSize,
                                    const std::vector<double>& e) {
    std::vector<double> out(e.size() >= 2 ? e.size() - 1 : 0, 0.0);
    power(magnitudes.data(), int(magnitudes.size()), sampleRate, fftSize, out, e.data(), int(e.size()));
    return out;
}

double Spectrum::tau(bool rising, int band) { return rising ? 0.012 : 0.28 - 0.02 * band; }

double Spectrum::follow(double current, double target, double dt, int band) {
    return current + (target - current) * (1 - std::exp(-std::max(dt, 0.0) / tau(current < target, band)));
}

double Spectrum::target(double level, int bar, double time) {
    const double idle = (std::sin(2 * M_PI * (time / 2.6 + 0.19 * bar)) * 0.5 + 0.5) * 0.12 + 0.14;
    return std::min(std::max(level, idle), 1.0);
}

void BarGain::levels(const std::vector<double>& power, double dt, std::vector<double>& into) {
    const double decay = std::exp(-std::max(dt, 0.0) / release);
    double top = floorDb;
    const std::size_t n = std::min(reference.size(), power.size());
    for (std::size_t i = 0; i < n; ++i) {
        double r = reference[i];
        if (r < power[i]) r = power[i];
        else r = r + (1 - decay) * (power[i] - r);
        r = std::max(r, floorDb);
        reference[i] = r;
        top = std::max(top, r);
    }
    const double linked = reference.empty() ? floorDb - link : top - link;
    const std::size_t m = std::min({into.size(), power.size(), reference.size()});
    for (std::size_t i = 0; i < m; ++i)
        into[i] = std::clamp((power[i] - std::max(reference[i], linked) + range) / range, 0.0, 1.0);
}

std::vector<double> BarGain::levels(const std::vector<double>& power, double dt) {
    std::vector<double> out(power.size(), 0.0);
    levels(power, dt, out);
    return out;
}

std::vector<double> SyntheticBars::levels(double t, int n) {
    std::vector<double> out;
    if (n <= 0) return out;
    const double pulse = std::exp(-6.4 * std::fmod(t, beat));
    const double g = n < 2 ? 1 : n;
    const double centre = (g - 1) * 0.4;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double wobble = std::sin(2 * M_PI * (0.37 * i + ((i % 3) + 1) * t * 0.25));
        const double v = pulse * 0.34 * (1 - std::abs(i - centre) / g) + 0.22 + 0.1 + 0.1 * wobble;
        out.push_back(std::clamp(v, 0.08, 1.0));
    }
    return out;
}

bool BeatTracker::feed(double level, double t) {
    double mean = 0, deviation = 0;
    if (!rises.empty()) {
        for (double r : rises) mean += r;
        mean /= double(rises.size());
        for (double r : rises) deviation += std::abs(r - mean);
        deviation /= double(rises.size());
    }
    const double rise = std::max(level - previous, 0.0);
    previous = level;
    rises.push_back(rise);
    if (rises.size() > 12) rises.erase(rises.begin());
    if (!(level > 0.3 && rise > mean + 1.5 * deviation + 0.06)) return false;
    if (lastOnset) {
        double gap = t - *lastOnset;
        if (gap <= 0.22) return false;
        if (gap < 2) {
            while (gap < 0.4) gap *= 2;
            while (gap > 0.8) gap /= 2;
            gaps.push_back(gap);
            if (gaps.size() > 8) gaps.erase(gaps.begin());
            if (gaps.size() >= 3) {
                std::vector<double> sorted = gaps;
                std::sort(sorted.begin(), sorted.end());
                beat = sorted[sorted.size() / 2];
            }
        }
    }
    lastOnset = t;
    return true;
}

DanceStep DanceSteps::at(int index) {
    switch (index & 3) {
    case 1: return DanceStep::swayLeft;
    case 3: return DanceStep::swayRight;
    default: return DanceStep::bob;
    }
}

double DanceSteps::duration(std::optional<double> beat) { return beat ? std::min(0.85 * *beat, 0.42) : 0.42; }

DanceCue::Cue DanceCue::frame(bool onset, double t) {
    if (onset) {
        last = t;
        idling = false;
        return {Kind::step, DanceSteps::at(steps++)};
    }
    if (idling || (last && t - *last < quiet)) return {};
    idling = true;
    return {Kind::idle, DanceStep::bob};
}

int beats(DanceMove move) { return move == DanceMove::hop ? 2 : 4; }

std::optional<CoverRead::RGB> CoverRead::dominant(const std::uint8_t* rgba, std::size_t bytes) {
    struct Bin {
        double w = 0, r = 0, g = 0, b = 0;
    };
    std::array<Bin, 12> bins{};
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        const double r = rgba[i] / 255.0, g = rgba[i + 1] / 255.0, b = rgba[i + 2] / 255.0;
        const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
        const double chroma = mx - mn;
        if (!(mx > 0.12 && chroma > 0.08)) continue;
        double h;
        if (r == mx) h = (g - b) / chroma;
        else if (g == mx) h = (b - r) / chroma + 2;
        else h = (r - g) / chroma + 4;
        h = std::fmod(h / 6, 1.0);
        if (h < 0) h += 1;
        const int bin = std::min(int(h * 12), 11);
        const double w = mx * (chroma / mx) * (chroma / mx);
        Bin& x = bins[std::size_t(bin)];
        x.w += w;
        x.r += r * w;
        x.g += g * w;
        x.b += b * w;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < bins.size(); ++i)
        if (bins[i].w > bins[best].w) best = i;
    if (!(bins[best].w > 0)) return std::nullopt;
    return RGB{bins[best].r / bins[best].w, bins[best].g / bins[best].w, bins[best].b / bins[best].w};
}

namespace {
std::pair<double, double> extent(const std::vector<double>& v) {
    const int n = int(v.size());
    if (n < 4) return {0, 1};
    const int q = n / 4;
    int start = q;
    for (int i = 0; i < q; ++i)
        if (v[std::size_t(i)] > 0.07) {
            start = i;
            break;
        }
    int end = q;
    for (int i = 0; i < q; ++i)
        if (v[std::size_t(n - 1 - i)] > 0.07) {
            end = i;
            break;
        }
    return {double(start) / n, double(n - end) / n};
}
} // namespace

CoverRead::Square CoverRead::square(double width, double height, const std::vector<double>& rows,
                                    const std::vector<double>& cols) {
    if (!(width > 0) || !(height > 0)) return {0, 0, 1, 1};
    const auto [r0, r1] = extent(rows);
    const auto [c0, c1] = extent(cols);
    const double side = std::min((r1 - r0) * height, (c1 - c0) * width);
    return {(c0 + c1) / 2 - side / width / 2, (r0 + r1) / 2 - side / height / 2, side / width, side / height};
}

} // namespace vetra
