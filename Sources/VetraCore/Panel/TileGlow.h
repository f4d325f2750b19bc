#pragma once

#include <QList>

namespace vetra {

// The timing of the warm ring a tile card plays when the rail sends the user to it: an
// opacity pulse over key times, one ease per segment, and a steadier variant for reduce
// motion.
namespace TileGlow {

enum class Ease { out, linear, inOut };

inline constexpr double duration = 1.1; // seconds
const QList<double>& keyTimes();        // 0, 0.14, 0.42, 1
QList<double> values(bool reduced);
const QList<Ease>& eases();
// The ring's opacity t seconds into a pulse; 0 outside it.
double level(double t, bool reduced);

} // namespace TileGlow

} // namespace vetra
