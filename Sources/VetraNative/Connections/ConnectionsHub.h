#pragma once

#include "VetraCore/Connections/Connections.h"

#include <QString>

#include <functional>

namespace vetra {

// Assembles the process-wide connections hub: the vault over the keyring item "credentials"
// (or memory, see SecretSlots::make), the environment completed from the .env candidates, the
// Google sign-in over the item "google-tokens" with its 127.0.0.1 listener, and the shared web
// client. Built once, on first use, on the main thread; never released.
namespace ConnectionsHub {

Connections& shared();

// Opens a web page in the user's browser (QDesktopServices::openUrl), only http and https.
// Tests replace it so that no browser opens.
using Opener = std::function<bool(const QString& url)>;
Opener& browser();
void openInBrowser(const QString& url);

} // namespace ConnectionsHub

} // namespace vetra
