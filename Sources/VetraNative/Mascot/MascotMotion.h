#pragma once

#include <functional>
#include <optional>

namespace vetra {

// The two reduce-motion rules of the mascot and the notch music. The sprite layer, the
// dance rig and the music bars follow the desktop's option alone; the moments player also
// honours the user's own motion setting ("on" always reduces, "off" never does).
namespace MascotMotion {

// The desktop's Reduce Motion option.
bool systemReduces();
// Whether the moments player may animate: setting "off", or "system" while the desktop
// does not reduce motion.
bool momentsAllowed();

// Tests pin the answers; nothing restores the live readings.
void overrideForTesting(std::optional<bool> systemReduces, std::optional<bool> momentsAllowed);

} // namespace MascotMotion
} // namespace vetra
