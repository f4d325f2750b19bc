#pragma once

#include "VetraCore/Truth/TruthSignals.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vetra::SetupSync {

// How the sync with the web dashboard stands (last clean cycle, queue, last error), read by
// the capability report, and one sync run now (the report's "Try now"). Empty while the sync
// service is not in this build: the report then reads sync as never reached when an address
// is configured, and "Try now" only reads the report again.
extern std::function<Truth::SyncSignal(const QString& apiUrl)> state;
extern std::function<QCoro::Task<>()> syncNow;
inline bool available() { return bool(syncNow); }

} // namespace vetra::SetupSync
