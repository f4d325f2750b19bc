#pragma once

#include "VetraCore/Truth/TruthSignals.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace vetra {

class SetupModel;

// The sync with the web dashboard as the setup window sees it, over the run's sync service
// that the setup model holds (`SetupModel::sync`). Without one (no sync server, or no run)
// the capability report reads sync as never reached when an address is configured, and
// "Try now" only reads the report again.
namespace SetupSync {
// How it stands (last clean cycle, queue, last error) for the report's address `apiUrl`.
std::optional<Truth::SyncSignal> state(const SetupModel& model, const QString& apiUrl);
// One sync run now (the report's "Try now"); done at once without a sync service.
QCoro::Task<> syncNow(QPointer<SetupModel> model);
} // namespace SetupSync

} // namespace vetra
