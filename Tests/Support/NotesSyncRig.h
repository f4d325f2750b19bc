// The app's notes and its sync service, both real, over one store in a temporary folder and
// a sync server at a given address: the rig the notes-under-sync and hostile-answer tests
// share, so both drive the same wiring the app builds.
#pragma once

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Sync/SyncPass.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/NotesVault.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/Sync/SyncService.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <memory>
#include <optional>

namespace vetra::test {

struct NotesSyncRig {
    TempDir dir;
    VetraStore store{dir.file(QStringLiteral("data"))};
    std::shared_ptr<NotesVault> vault = std::make_shared<NotesVault>(
        [this] { return dir.file(QStringLiteral("no-vault")); }, [] { return false; }, [](const QString&) { return true; });
    NoteDrafts drafts{store, vault};
    TileContext ctx{false};
    std::unique_ptr<NotesController> notes;
    NetworkHTTP http;
    double now = 1'741'780'800'000; // 2025-03-12T12:00:00Z
    std::unique_ptr<SyncService> sync;

    NotesSyncRig() {
        NotesController::Deps d;
        d.vault = vault;
        d.drafts = &drafts;
        d.store = &store;
        d.context = &ctx;
        notes = std::make_unique<NotesController>(std::move(d));
    }
    // The sync service is made once the server's address is known.
    void syncWith(const QString& api) {
        SyncService::Deps sd;
        sd.store = &store;
        sd.http = &http;
        sd.apiURL = api;
        sd.now = [this] { return now; };
        sd.host = QStringLiteral("test-box");
        sd.debounceMs = 50;
        sync = std::make_unique<SyncService>(std::move(sd));
    }
    SyncStatus syncNow(int waitMs = 15'000) {
        std::optional<SyncStatus> out;
        [](SyncService* s, std::optional<SyncStatus>* out) -> QCoro::Task<> { *out = co_await s->syncNow(); }(sync.get(), &out);
        EXPECT_TRUE(waitFor([&] { return out.has_value(); }, waitMs));
        return out.value_or(SyncStatus{});
    }
    QList<JSONObject> stored() { return Sync::records(store.value(QStringLiteral("notes"))); }
};

} // namespace vetra::test
