#pragma once

#include "VetraCore/Setup/SetupRows.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace vetra {

class SetupModel;

// Voice as the setup window sees it, over the run's assistant that the setup model holds
// (`SetupModel::voice`). Without one (no run) the capability report and the facts name no
// recogniser, and the speech row's listening test says voice is not there.
namespace SetupVoice {
// The speech model the on-device recogniser runs, when the run's assistant listens and one is
// installed.
std::optional<QString> recogniser(const SetupModel& model);
// The speech row's listening test: the assistant's own listener, for `ms` (half a second to
// half a minute) or until the model's `stopListening()`; says exactly what it heard. Nothing
// without the run's assistant.
std::optional<QCoro::Task<Setup::ListenTest>> listen(QPointer<SetupModel> model, qint64 ms);
} // namespace SetupVoice

} // namespace vetra
