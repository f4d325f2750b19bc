#pragma once

#include <QString>

namespace vetra::TileInk {

// The ink token that goes with a tile's pastel tone token; exact, case-sensitive match,
// "ink" for anything else.
QString token(const QString& tone);

} // namespace vetra::TileInk
