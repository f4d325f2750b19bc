#pragma once

#include "VetraCore/Connections/VaultError.h"

#include <QByteArray>

#include <exception>
#include <optional>
#include <variant>

namespace vetra {

class SerialQueue;

// A place that keeps one blob of bytes in secret: in normal use one item of the user's
// keyring. Slots compose (memory, migrating, background, keyring).
class SecretSlot {
public:
    virtual ~SecretSlot() = default;
    // Whether writes can be attempted at all.
    virtual bool available() const = 0;
    // The blob, or nothing when the slot is empty. May throw VaultError.
    virtual std::optional<QByteArray> read() = 0;
    // What read() gives or throws, as a value. The app asks this of its keyring slot many
    // times a minute while the keyring has not answered, or cannot; a throw each time walks
    // the unwinder's tables, megabytes of them, into memory.
    using Outcome = std::variant<std::optional<QByteArray>, VaultError>;
    virtual Outcome peek();
    // Stores the blob, or empties the slot when given nothing. May throw VaultError.
    virtual void write(const std::optional<QByteArray>& blob) = 0;
    // Waits until the slot's content is settled.
    virtual void settle() {}
    // The queue the slot's blocking keyring work belongs on (KeyringWork); none for a slot
    // that never waits.
    virtual SerialQueue* queue() const { return nullptr; }
};

inline SecretSlot::Outcome SecretSlot::peek() {
    try {
        return read();
    } catch (const VaultError& e) {
        return e;
    } catch (const std::exception& e) {
        return VaultError::saveFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        return VaultError::saveFailed(QStringLiteral("unknown error"));
    }
}

} // namespace vetra
