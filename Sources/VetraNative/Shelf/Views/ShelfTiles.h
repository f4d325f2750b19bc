#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileCatalog.h"

namespace vetra {

class ShelfHub;

namespace ShelfTilesNative {
// The Shelf, Clipboard and Sites tiles over the shared hub.
TileList make(TileContext& ctx);
// The same over a given hub (tests).
TileList makeWith(ShelfHub& hub);
} // namespace ShelfTilesNative

} // namespace vetra
