#include "VetraNative/Setup/Services/SetupSync.h"

#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Sync/SyncService.h"

namespace vetra::SetupSync {

std::optional<Truth::SyncSignal> state(const SetupModel& model, const QString& apiUrl) {
    const SyncService* sync = model.sync.data();
    if (!sync) return std::nullopt;
    const SyncStatus status = sync->status();
    return Truth::SyncSignal{apiUrl, status.lastSuccessAt, qint64(status.pendingCount), status.lastError};
}

QCoro::Task<> syncNow(QPointer<SetupModel> model) {
    // The run may end while the pass runs: the service is held only as long as it is there.
    QPointer<SyncService> sync;
    if (model) sync = model->sync;
    if (sync) co_await sync->syncNow();
}

} // namespace vetra::SetupSync
