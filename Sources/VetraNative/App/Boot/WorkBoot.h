#pragma once

namespace vetra {

// Starts the work features: notes vault, drafts, mail and the notes controller (the app's
// services start sync between the drafts and the mail).
namespace WorkBoot {
void beginVaultAccess();
void restoreNoteDrafts();
void startMailService();
void startNotesController();
void startLocalMail();
} // namespace WorkBoot

} // namespace vetra
