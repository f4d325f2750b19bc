#pragma once

#include <functional>

namespace vetra {

// A source of chance for the game models: each call returns a number in [0, 1). Tests pass
// scripted sources; the app passes GameDice::roll.
using GameRand = std::function<double()>;

namespace GameDice {
// A uniformly distributed number in [0, 1) from the system's random generator.
double roll();
} // namespace GameDice

} // namespace vetra
