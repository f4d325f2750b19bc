#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace vetra {

// Whether anything the app draws can be seen, and whether it should save energy.
struct EnergyState {
    bool screensOn = true;     // the screens are awake, the system is not asleep, the screen is not locked
    bool windowVisible = true; // the watched notch window is on screen
    bool lowPower = false;
    bool seen() const { return screensOn && windowVisible; }
    bool operator==(const EnergyState&) const = default;
};

namespace Energy {
// Tap buffers wanted a second.
inline constexpr double tapRate = 12;
// Frames per tap buffer for a device rate: a twelfth of a second (4,000 when the rate is not
// a positive number), clamped into the range the device allows when it is known, at least 1.
std::uint32_t tapFrames(double sampleRate, std::optional<std::pair<double, double>> range = std::nullopt);
} // namespace Energy

} // namespace vetra
