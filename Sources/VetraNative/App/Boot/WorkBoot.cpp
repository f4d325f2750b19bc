#include "VetraNative/App/Boot/WorkBoot.h"

#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Mail/MailService.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Panel/Tiles/Mail/MailTile.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/VaultAccess.h"
#include "VetraNative/Setup/Services/SetupSync.h"
#include "VetraNative/Sync/SyncService.h"
#include "VetraNative/System/Visibility.h"
#include "VetraCore/Panel/TileContext.h"

namespace vetra::WorkBoot {

void start() {
    beginVaultAccess();
    restoreNoteDrafts();
    startSyncWhenConfigured();
    startMailService();
    startNotesController();
    startAppleMail();
}

void beginVaultAccess() { VaultAccess::shared().begin(); }
void restoreNoteDrafts() { NoteDrafts::shared().restore(); }
void startNotesController() { NotesController::shared().start(); }
// The local mail card reads the user's notmuch index.
void startAppleMail() { LocalMailService::shared().start(); }
// The service tells the Mail tile when its data changed (show: bring the tile forward).
void startMailService() {
    MailService::shared().start([](bool show) { MailTile::shared().refresh(show); });
}

// With a sync server set, a pass after every wake and at panel openings (at most one each
// 30 s); the task and note stores never call it: it hears their store writes.
void startSyncWhenConfigured() {
    if (!SyncService::configured()) return;
    SyncService& sync = SyncService::shared();
    sync.start();
    static const Subscription woke = Visibility::shared().addWakeListener([] { SyncService::shared().trigger(); });
    QObject::connect(&TileContext::shared(), &TileContext::panelOpenChanged, &sync, [](bool open) {
        if (open) SyncService::shared().panelOpened();
    });
    // The capability report reads how sync stands, and its "Try now" runs a pass.
    SetupSync::state = [](const QString& apiUrl) {
        const SyncStatus status = SyncService::shared().status();
        return Truth::SyncSignal{apiUrl, status.lastSuccessAt, qint64(status.pendingCount), status.lastError};
    };
    SetupSync::syncNow = []() -> QCoro::Task<> { co_await SyncService::shared().syncNow(); };
}

} // namespace vetra::WorkBoot
