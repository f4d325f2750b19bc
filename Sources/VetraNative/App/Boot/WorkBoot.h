#pragma once

namespace vetra {

// Starts the work features: notes vault, drafts, sync, mail and the notes controller.
namespace WorkBoot {
void start();

void beginVaultAccess();
void restoreNoteDrafts();
void startSyncWhenConfigured();
void startMailService();
void startNotesController();
void startLocalMail();
} // namespace WorkBoot

} // namespace vetra
