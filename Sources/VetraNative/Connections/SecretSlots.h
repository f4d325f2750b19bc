#pragma once

#include "VetraCore/Connections/SecretSlot.h"

#include <QString>

#include <functional>
#include <memory>

namespace vetra {

// The standard slots of the application's keyring items, one per account.
namespace SecretSlots {

inline QString credentialsAccount() { return QStringLiteral("credentials"); }
inline QString credentialsLabel() { return QStringLiteral("Pindle connections"); }
inline QString googleTokensAccount() { return QStringLiteral("google-tokens"); }
inline QString googleTokensLabel() { return QStringLiteral("Pindle Google sign-in"); }

// VETRA_VAULT is exactly "memory": nothing reaches the keyring.
bool memoryVault();
// Whether a Secret Service is running on the session bus or can be started by it.
bool secretServiceAnswers();

// With VETRA_VAULT=memory: an empty, available memory slot. Without a Secret Service: an empty
// memory slot that is not available, so the vault refuses to write secrets that would be lost
// at exit. Otherwise a background slot over the keyring item of service "app.pindle.mac"
// (falling back once to the legacy service), whose load starts at once; `onLoaded` runs on
// the main thread when it ends.
std::shared_ptr<SecretSlot> make(const QString& account, const QString& label,
                                 std::function<void()> onLoaded = {});

} // namespace SecretSlots

} // namespace vetra
