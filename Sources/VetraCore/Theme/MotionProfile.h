#pragma once

#include <QString>
#include <optional>

namespace vetra {

// How the island and the panel move in one skin: continuous springs tuned by offsets on
// top of the user's motion settings, discrete e-paper refresh frames, or the genie pinch.
struct MotionProfile {
    enum class Kind { spring, refresh, genie };

    Kind kind = Kind::spring;
    // Added to the damping fraction of each of the island's four springs.
    double damping = 0;
    // Added, in seconds, to the response of each of the four springs.
    double response = 0;
    // Further response offset, in seconds, of the two height springs (openTall, peekTall).
    double tallLag = 0;
    // Spring morphs and kit content swaps may blur.
    bool blur = true;
    // Number of discrete shapes of a refresh morph.
    int frames = 0;
    // Length of a refresh morph in milliseconds.
    double refreshMs = 0;
    // When present the music bars step at most once per this many seconds.
    std::optional<double> barsTick;
    // Content swaps inside the panel animate.
    bool animatesPanel = true;

    // The plain spring profile (the og skin's).
    static MotionProfile spring() { return {}; }

    bool operator==(const MotionProfile&) const = default;
};

QString rawValue(MotionProfile::Kind kind);
std::optional<MotionProfile::Kind> parseMotionProfileKind(const QString& raw);

// One spring of the island as (response in seconds, damping fraction).
struct ProfiledSpring {
    double response = 0;
    double damping = 0;
    bool operator==(const ProfiledSpring&) const = default;
};

namespace MotionProfiles {

// True when the profile moves the springs at all (any of its three offsets is not 0).
bool adjustsSprings(const MotionProfile& profile);

// One of the island's four springs adjusted by a profile. `tall` marks openTall and
// peekTall, which also take the profile's tallLag. A profile without offsets returns the
// spring exactly as given; otherwise both values are rounded to hundredths (halves away
// from zero) and the damping is clamped to 0.3...1.0 (the response is not clamped).
ProfiledSpring adjust(ProfiledSpring spring, bool tall, const MotionProfile& profile);

// Whether a spring morph of this profile may blur at all: only spring profiles with blur.
// The radii themselves come from the user's blur choice.
bool allowsMorphBlur(const MotionProfile& profile);

// Rounding to two decimals with halves away from zero.
double hundredths(double value);

} // namespace MotionProfiles

} // namespace vetra
