#pragma once

#include <array>
#include <optional>
#include <QString>

namespace vetra {

// How the island presents itself: with the Vetra mascot, or in a plain professional look.
enum class MascotMode { vetra, professional };

inline constexpr std::array allMascotModes{MascotMode::vetra, MascotMode::professional};

QString rawValue(MascotMode mode);
// Exact, case-sensitive match of the raw text; anything else gives nothing.
std::optional<MascotMode> parseMascotMode(const QString& raw);

} // namespace vetra
