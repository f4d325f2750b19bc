#pragma once

#include <optional>
#include <QString>

namespace vetra {

// The mascot's moods, in their fixed order.
enum class Mood { idle, happy, thinking, focused, sleepy, waiting, done, celebrate, working, tool, error };

QString rawValue(Mood mood);
std::optional<Mood> parseMood(const QString& raw);

} // namespace vetra
