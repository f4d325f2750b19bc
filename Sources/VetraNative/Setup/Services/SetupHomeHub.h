#pragma once

#include <functional>

namespace vetra::SetupHomeHub {

// Whether the home service runs on its built-in simulated devices; read by the capability
// report. Empty while the home service is not in this build (no demo home then).
extern std::function<bool()> demoHome;
inline bool available() { return bool(demoHome); }

} // namespace vetra::SetupHomeHub
