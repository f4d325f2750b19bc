#pragma once

namespace vetra {

// Memory a closed view no longer needs, handed back to the system. Main thread.
namespace GiveBack {

// Empties Qt's pixmap cache and hands the heap's free pages back to the system; the caller
// has let its own pictures go first.
void now();

} // namespace GiveBack

} // namespace vetra
