#pragma once

namespace vetra {

class SetupModel;

// The home as the capability report sees it, over the run's home service that the setup
// model holds (`SetupModel::home`).
namespace SetupHomeHub {
// Whether the home service runs on its built-in simulated devices; no demo home without a
// home service.
bool demoHome(const SetupModel& model);
} // namespace SetupHomeHub

} // namespace vetra
