#pragma once

namespace vetra {

class TileContext;
class TileRegistry;

// Escape in the open panel goes to what holds the keys, one rule for every tile: an open
// popover closes; else the tile whose card has the focus answers (its sheet closes, its form
// goes, its box clears), or, with the focus on no card, the active tab's tile; else a field
// with text in it empties. True when one of them took it; false lets the panel go back or
// fold. `tiles` may be null (no rail): only the popover and the field answer then.
namespace TileEscape {
bool answer(TileRegistry* tiles, TileContext& ctx);
}

} // namespace vetra
