#pragma once

namespace vetra {

// Whether anything the app draws can be seen, and whether it should save energy.
struct EnergyState {
    bool screensOn = true;     // the screens are awake, the system is not asleep, the screen is not locked
    bool windowVisible = true; // the watched notch window is on screen
    bool lowPower = false;
    bool seen() const { return screensOn && windowVisible; }
    bool operator==(const EnergyState&) const = default;
};

} // namespace vetra
