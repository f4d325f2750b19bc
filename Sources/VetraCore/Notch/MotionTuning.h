#pragma once

#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Theme/MotionProfile.h"

#include <optional>

namespace vetra {

// One spring: its undamped period in seconds and its damping ratio (1 = no bounce).
struct SpringParams {
    double response = 0;
    double damping = 0;
    bool operator==(const SpringParams&) const = default;
};

// The island's four morph springs: the tall member of each pair drives the depth.
struct IslandSprings {
    SpringParams open;
    SpringParams openTall;
    SpringParams peek;
    SpringParams peekTall;
    bool operator==(const IslandSprings&) const = default;
};

struct BlurRadii {
    double near = 0;
    double far = 0;
    bool operator==(const BlurRadii&) const = default;
};

// Fixed tables that turn the motion choices into numbers.
namespace MotionTuning {
double damping(MotionSettings::Bounce bounce);
double response(MotionSettings::Speed speed);
double hoverOpen(MotionSettings::HoverOpen choice);   // seconds
double closeAfter(MotionSettings::CloseAfter choice); // seconds
double peekScale(MotionSettings::PeekLength choice);
std::optional<BlurRadii> blurRadii(MotionSettings::Blur blur);
IslandSprings springs(const MotionSettings& settings);
// The same springs moved by a skin's motion offsets.
IslandSprings springs(const MotionSettings& settings, const MotionProfile& profile);
// Stepped and genie skins, and skins without blur, never blur a morph.
std::optional<BlurRadii> blurRadii(MotionSettings::Blur blur, const MotionProfile& profile);
bool reduced(MotionSettings::ReduceMotion choice, bool system);
// Taken to the nearest hundredth, halves away from zero.
double hund(double x);
} // namespace MotionTuning

// The process-wide morph springs, read and written on the main thread only.
namespace Springs {
SpringParams open();
SpringParams openTall();
SpringParams peek();
SpringParams peekTall();
inline constexpr SpringParams close{0.3, 1.0};
inline constexpr SpringParams closeTall{0.3, 1.0};
void apply(const MotionSettings& settings);
void apply(const MotionSettings& settings, const MotionProfile& profile);
} // namespace Springs

} // namespace vetra
