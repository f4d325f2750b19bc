#pragma once

#include "VetraCore/Connections/SecretSlot.h"

#include <mutex>

namespace vetra {

// A slot held in memory, for runs that must not touch the keyring. Never fails, whatever
// `available` says; only the vault refuses to write through an unavailable slot.
class MemorySlot : public SecretSlot {
public:
    explicit MemorySlot(std::optional<QByteArray> blob = std::nullopt, bool available = true)
        : data_(std::move(blob)), available_(available) {}

    bool available() const override { return available_; }
    std::optional<QByteArray> read() override {
        std::lock_guard lock(mutex_);
        return data_;
    }
    void write(const std::optional<QByteArray>& blob) override {
        std::lock_guard lock(mutex_);
        data_ = blob;
    }
    std::optional<QByteArray> raw() { return read(); }

private:
    std::mutex mutex_;
    std::optional<QByteArray> data_;
    const bool available_;
};

} // namespace vetra
