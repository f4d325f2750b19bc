#pragma once

namespace vetra {

// What the open panel's views keep for their next paint, let go while the panel is folded.
namespace PanelMemory {

// Empties the panel kit's picture caches (drawn chrome and text, still tiles, gels), then
// gives the freed memory back to the system. Main thread; the next open paints anew.
void giveBack();

} // namespace PanelMemory

} // namespace vetra
