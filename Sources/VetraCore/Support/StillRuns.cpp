#include "VetraCore/Support/StillRuns.h"

#include "VetraCore/Support/Env.h"

namespace vetra {

namespace {
std::optional<QString> dirOf(const char* name) { return Env::value(QString::fromLatin1(name)); }
} // namespace

namespace RenderHarness {
std::optional<QString> dir() { return dirOf("VETRA_RENDER"); }
} // namespace RenderHarness
namespace Capture {
std::optional<QString> dir() { return dirOf("VETRA_CAPTURE"); }
} // namespace Capture
namespace LiveShots {
std::optional<QString> dir() { return dirOf("VETRA_LIVESHOT"); }
} // namespace LiveShots

bool isStillRun() { return RenderHarness::dir().has_value() || Capture::dir().has_value(); }

} // namespace vetra
