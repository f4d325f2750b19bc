#include "VetraCore/Play/GameDice.h"

#include <QRandomGenerator>

namespace vetra {

double GameDice::roll() { return QRandomGenerator::global()->generateDouble(); }

} // namespace vetra
