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
    current_->write(blob ? *blob : QByteArray(""));
}

} // namespace vetra
