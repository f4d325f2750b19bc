#pragma once

#include "VetraCore/Setup/SetupRows.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

namespace vetra {

class VoiceController;

// Voice as the setup window sees it, over the run's assistant that the setup model holds
// (`SetupModel::voice`). Without one (no run) the capability report and the facts name no
// recogniser, and the speech row's listening test says voice is not there.
namespace VoiceSetup {
// The speech model the on-device recogniser runs, when the run's assistant listens and one is
// installed.
std::optional<QString> recogniser(const VoiceController* voice);
// Connects the call it is given to the setup row's Stop; the test lets go of the connection
// when it ends.
using StopHook = std::function<QMetaObject::Connection(std::function<void()> stop)>;
// The speech row's listening test: the assistant's own listener, for `ms` (half a second to
// half a minute) or until the row's Stop; says exactly what it heard. Nothing without the
// run's assistant.
std::optional<QCoro::Task<Setup::ListenTest>> listen(const VoiceController* voice, qint64 ms, StopHook onStop);
} // namespace VoiceSetup

} // namespace vetra
