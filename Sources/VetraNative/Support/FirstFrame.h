#pragma once

#include <functional>

class QObject;

namespace vetra::FirstFrame {

// Work the process's first frame does not need waits for it: it runs on a turn of the event
// loop after the first window has painted, so that frame goes out first. Once the frame is
// out, or in a run that shows no window (headless), work runs on the next turn.
// Work whose `context` has gone by then is dropped. Main thread only.
void after(QObject* context, std::function<void()> work);

// Whether the first frame has painted (or the run shows none).
bool shown();

// A run that waits for a frame no window brings still runs its work after this long.
inline constexpr int fallbackMs = 3000;

// Tests: forget the frame and any work still waiting.
void resetForTesting();

} // namespace vetra::FirstFrame
