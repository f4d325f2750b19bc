#include "VetraNative/Setup/Services/SetupSync.h"

namespace vetra::SetupSync {
std::function<Truth::SyncSignal(const QString& apiUrl)> state;
std::function<QCoro::Task<>()> syncNow;
} // namespace vetra::SetupSync
