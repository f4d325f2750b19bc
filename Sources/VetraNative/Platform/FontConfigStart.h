#pragma once

#include <functional>

namespace vetra {

// Fontconfig's first load (its configuration files, then every font folder's cache) takes
// the better part of the app's font registration, and nothing the process does before that
// needs it. `begin` starts the load on a worker of its own and returns at once; `await`
// waits for it, so the fonts' first use on the main thread finds it done. The load is the
// library's own, shared by the process, so a use that comes first anyway only repeats work
// (the library keeps one of the two loads). Main thread only; later calls do nothing.
namespace FontConfigStart {
void begin();
// `begin`, then `after` on the same worker once fontconfig has loaded.
void beginThen(std::function<void()> after);
void await();
// Whether a load was begun and not yet awaited.
bool pending();

// Tests: `begin` with another load in place of fontconfig's, and a fresh start.
void beginWith(std::function<void()> load);
void resetForTesting();
} // namespace FontConfigStart

} // namespace vetra
