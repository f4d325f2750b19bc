#include "VetraCore/Notch/MotionTuning.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vetra {

namespace MotionTuning {

namespace {
template <typename E, std::size_t N> double lookup(E value, const std::array<double, N>& table) {
    return table[std::min(static_cast<std::size_t>(value), N - 1)];
}
double clampD(double x) { return std::clamp(hund(x), 0.3, 1.0); }
} // namespace

double hund(double x) { return std::round(x * 100) / 100; }

double damping(MotionSettings::Bounce bounce) { return lookup(bounce, std::array{1.0, 0.82, 0.7, 0.55}); }
double response(MotionSettings::Speed speed) { return lookup(speed, std::array{0.55, 0.42, 0.32}); }
double hoverOpen(MotionSettings::HoverOpen c) { return lookup(c, std::array{0.0, 0.1, 0.2, 0.35}); }
double closeAfter(MotionSettings::CloseAfter c) { return lookup(c, std::array{0.2, 0.4, 0.7, 1.0}); }
double peekScale(MotionSettings::PeekLength c) { return lookup(c, std::array{0.65, 1.0, 1.6}); }

std::optional<BlurRadii> blurRadii(MotionSettings::Blur blur) {
    switch (blur) {
    case MotionSettings::Blur::off:
        return std::nullopt;
    case MotionSettings::Blur::soft:
        return BlurRadii{2, 3};
    case MotionSettings::Blur::standard:
        return BlurRadii{3, 8};
    case MotionSettings::Blur::strong:
        return BlurRadii{5, 12};
    }
    return std::nullopt;
}

IslandSprings springs(const MotionSettings& settings) {
    const double r = response(settings.speed);
    const double d = damping(settings.bounce);
    return {{hund(r), clampD(d)},
            {hund(r + 0.02), clampD(d - 0.04)},
            {hund(r - 0.04), clampD(d + 0.06)},
            {hund(r - 0.02), clampD(d + 0.02)}};
}

IslandSprings springs(const MotionSettings& settings, const MotionProfile& profile) {
    const IslandSprings base = springs(settings);
    if (!MotionProfiles::adjustsSprings(profile)) return base;
    const auto adjust = [&](SpringParams s, bool tall) {
        const ProfiledSpring p = MotionProfiles::adjust({s.response, s.damping}, tall, profile);
        return SpringParams{p.response, p.damping};
    };
    return {adjust(base.open, false), adjust(base.openTall, true), adjust(base.peek, false),
            adjust(base.peekTall, true)};
}

std::optional<BlurRadii> blurRadii(MotionSettings::Blur blur, const MotionProfile& profile) {
    if (!profile.blur || profile.kind != MotionProfile::Kind::spring) return std::nullopt;
    return blurRadii(blur);
}

bool reduced(MotionSettings::ReduceMotion choice, bool system) {
    switch (choice) {
    case MotionSettings::ReduceMotion::system:
        return system;
    case MotionSettings::ReduceMotion::on:
        return true;
    case MotionSettings::ReduceMotion::off:
        return false;
    }
    return system;
}

} // namespace MotionTuning

namespace Springs {

namespace {
IslandSprings gSprings{{0.42, 0.7}, {0.44, 0.66}, {0.38, 0.76}, {0.4, 0.72}};
}

SpringParams open() { return gSprings.open; }
SpringParams openTall() { return gSprings.openTall; }
SpringParams peek() { return gSprings.peek; }
SpringParams peekTall() { return gSprings.peekTall; }
void apply(const MotionSettings& settings) { gSprings = MotionTuning::springs(settings); }
void apply(const MotionSettings& settings, const MotionProfile& profile) {
    gSprings = MotionTuning::springs(settings, profile);
}

} // namespace Springs

} // namespace vetra
