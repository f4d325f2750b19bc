#include "VetraCore/Connections/MigratingSlot.h"

namespace vetra {

std::optional<QByteArray> MigratingSlot::read() {
    auto blob = current_->read();
    if (blob) {
        if (blob->isEmpty()) return std::nullopt; // cleared on purpose
        return blob;
    }
    auto old = legacy_->read();
    if (!old) return std::nullopt;
    try {
        current_->write(old);
    } catch (...) {
        // The copy is retried on the next read that finds the current item missing.
    }
    return old;
}

void MigratingSlot::write(const std::optional<QByteArray>& blob) {
    if (blob) {
        current_->write(*blob);
        return;
    }
    // Emptying removes the item, and the legacy one with it, so neither can come back and no
    // empty item is left (or made where there was none). A legacy item that will not go is
    // buried under an empty current one instead.
    current_->write(std::nullopt);
    try {
        legacy_->write(std::nullopt);
    } catch (...) {
        current_->write(QByteArray(""));
    }
}

} // namespace vetra
