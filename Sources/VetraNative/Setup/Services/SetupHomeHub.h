#pragma once

#include "VetraCore/Setup/SetupRows.h"

#include <optional>

namespace vetra {

class SetupModel;

// The home as the capability report sees it, over the run's home service that the setup
// model holds (`SetupModel::home`).
namespace SetupHomeHub {
// Whether the home service runs on its built-in simulated devices; no demo home without a
// home service.
bool demoHome(const SetupModel& model);
// The smart-speaker fact of the facts: what the home last read of Alexa through its hub
// (state, integration, how many Echo devices and routines, the message); none before the home
// has read it, and none without a home service.
std::optional<Setup::AlexaFact> alexa(const SetupModel& model);
} // namespace SetupHomeHub

} // namespace vetra
