#include "VetraNative/App/Boot/WorkBoot.h"

#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/VaultAccess.h"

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

// Seams: each fills in when its service joins the app.
void startSyncWhenConfigured() {}
void startMailService() {}
void startAppleMail() {}

} // namespace vetra::WorkBoot
