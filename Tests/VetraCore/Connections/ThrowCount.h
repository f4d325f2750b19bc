#pragma once

namespace vetra::test {

// How many C++ exceptions this program has thrown so far, on any thread: every throw passes
// through the runtime's one entry, which this program wraps.
int throwsSoFar();

} // namespace vetra::test
