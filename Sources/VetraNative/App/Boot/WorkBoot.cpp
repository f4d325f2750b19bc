#include "VetraNative/App/Boot/WorkBoot.h"

#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Mail/MailService.h"
#include "VetraNative/Notes/NoteDrafts.h"
#include "VetraNative/Mail/Views/MailTile.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/VaultAccess.h"

namespace vetra::WorkBoot {

void beginVaultAccess() { VaultAccess::shared().begin(); }
void restoreNoteDrafts() { NoteDrafts::shared().restore(); }
void startNotesController() { NotesController::shared().start(); }
// The local mail card reads the user's notmuch index.
void startLocalMail() { LocalMailService::shared().start(); }
// The service tells the Mail tile when its data changed (show: bring the tile forward).
void startMailService() {
    MailService::shared().start([](bool show) { MailTile::shared().refresh(show); });
}

} // namespace vetra::WorkBoot
