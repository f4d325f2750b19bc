#pragma once

#include <optional>
#include <QList>

namespace vetra {

// How far the control bar compacts its screen toggle so that one side fits beside the
// notch. Level 0 shows every label; each level applies one more saving, in order.
namespace BarFit {

// Air that must remain between a side's content and its room.
inline constexpr double notchAir = 8;
// Width of the icon that replaces a label in a compacted segment.
inline constexpr double segIcon = 14;

// One step of the level rule: grows strictly (content + air above the room), steps back as
// soon as the wider content fits with exactly the air; an absent saving never steps back.
// A level beyond the savings is taken as the last level.
int compactLevel(double room, double content, int level, const QList<std::optional<double>>& savings);
// The level a side settles at from level 0, `full` being the content width at level 0.
int settle(double room, double full, const QList<double>& savings);

} // namespace BarFit

} // namespace vetra
