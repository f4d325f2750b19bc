#pragma once

#include <QString>
#include <optional>

namespace vetra {

// Still-picture runs: a directory given through the environment turns each on. An empty
// value still counts; only a missing variable means the run is not of that kind. Read from
// the environment as the app started, on every use.
namespace RenderHarness {
std::optional<QString> dir(); // VETRA_RENDER
}
namespace Capture {
std::optional<QString> dir(); // VETRA_CAPTURE
}
namespace LiveShots {
std::optional<QString> dir(); // VETRA_LIVESHOT
}
// A render or capture run: the render folder is read first, the capture folder only without it.
bool isStillRun();

} // namespace vetra
