#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileCatalog.h"

namespace vetra {

class ShelfHub;

namespace ShelfTilesNative {
// The Shelf, Clipboard and Sites tiles over `hub`, which outlives them.
TileList makeWith(ShelfHub& hub);
// The hub a tile of the three reads; null for any other tile.
ShelfHub* hubOf(const Tile& tile);
} // namespace ShelfTilesNative

} // namespace vetra
