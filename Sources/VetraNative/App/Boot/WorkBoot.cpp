#include "VetraNative/App/Boot/WorkBoot.h"

namespace vetra::WorkBoot {

void start() {
    beginVaultAccess();
    restoreNoteDrafts();
    startSyncWhenConfigured();
    startMailService();
    startNotesController();
    startAppleMail();
}

// Seams: each fills in when its service joins the app.
void beginVaultAccess() {}
void restoreNoteDrafts() {}
void startSyncWhenConfigured() {}
void startMailService() {}
void startNotesController() {}
void startAppleMail() {}

} // namespace vetra::WorkBoot
