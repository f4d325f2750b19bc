#pragma once

#include "VetraCore/Connections/SecretSlot.h"

#include <memory>

namespace vetra {

// Reads the current slot and, when it holds nothing, the legacy slot, copying a legacy blob
// forward once. Writes go to the current slot only; clearing removes both items, so the
// legacy one never comes back (an empty current blob, as older runs left, reads as cleared
// and still buries it; it is what clearing leaves when the legacy item cannot be removed).
class MigratingSlot : public SecretSlot {
public:
    MigratingSlot(std::shared_ptr<SecretSlot> current, std::shared_ptr<SecretSlot> legacy)
        : current_(std::move(current)), legacy_(std::move(legacy)) {}

    bool available() const override { return current_->available(); }
    std::optional<QByteArray> read() override;
    void write(const std::optional<QByteArray>& blob) override;
    void settle() override {}

private:
    std::shared_ptr<SecretSlot> current_;
    std::shared_ptr<SecretSlot> legacy_;
};

} // namespace vetra
