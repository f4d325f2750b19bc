#include "VetraCore/Notes/VaultSearchCache.h"

#include <algorithm>

namespace vetra {

VaultSearchCache::VaultSearchCache(int maxEntries, qint64 maxTextBytes)
    : maxEntries_(std::max(1, maxEntries)), maxTextBytes_(std::max<qint64>(0, maxTextBytes)) {}

std::optional<VaultSearchCache::Entry> VaultSearchCache::find(const QString& path) const {
    std::lock_guard lock(mutex_);
    const auto it = map_.constFind(path);
    if (it == map_.cend()) return std::nullopt;
    return *it;
}

void VaultSearchCache::evictOneLocked(const QString& keep) {
    for (auto it = order_.begin(); it != order_.end(); ++it) {
        if (*it == keep) continue;
        const auto entry = map_.find(*it);
        if (entry != map_.end()) {
            bytes_ -= bytesOf(*entry);
            map_.erase(entry);
        }
        order_.erase(it);
        return;
    }
}

void VaultSearchCache::store(const QString& path, Entry entry) {
    const qint64 incoming = bytesOf(entry);
    // A text larger than the whole budget is never kept: it would push everything out.
    if (incoming > maxTextBytes_) return;
    std::lock_guard lock(mutex_);
    const auto existing = map_.find(path);
    if (existing != map_.end()) {
        bytes_ += incoming - bytesOf(*existing);
        *existing = std::move(entry);
    } else {
        while (int(order_.size()) >= maxEntries_ && !order_.empty())
            evictOneLocked(path);
        order_.push_back(path);
        map_.insert(path, std::move(entry));
        bytes_ += incoming;
    }
    while (bytes_ > maxTextBytes_ && order_.size() > 1)
        evictOneLocked(path);
}

int VaultSearchCache::size() const {
    std::lock_guard lock(mutex_);
    return int(map_.size());
}

qint64 VaultSearchCache::textBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

bool VaultSearchCache::contains(const QString& path) const {
    std::lock_guard lock(mutex_);
    return map_.contains(path);
}

} // namespace vetra
