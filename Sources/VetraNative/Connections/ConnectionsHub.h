#pragma once

#include "VetraCore/Connections/Connections.h"

#include <QString>

#include <functional>
#include <memory>

namespace vetra {

// Assembles the app's connections hub.
namespace ConnectionsHub {

// A run's hub: the vault over the keyring item "credentials" (or memory, see
// SecretSlots::make), the environment completed from the .env candidates, the Google sign-in
// over the item "google-tokens" with its 127.0.0.1 listener, and the process's web client. The
// keyring loads start here. The app's root makes one (at the launch step that installs the
// agent tools' tests) and hands it to whoever reads it; main thread only.
std::shared_ptr<Connections> forApp();
// The hub of the app's root for the readers not yet handed it: the first one made while none
// is alive, else one made here and kept for the process.
Connections& shared();

// Opens a web page in the user's browser (QDesktopServices::openUrl), only http and https.
// Tests replace it so that no browser opens.
using Opener = std::function<bool(const QString& url)>;
Opener& browser();
void openInBrowser(const QString& url);

} // namespace ConnectionsHub

} // namespace vetra
