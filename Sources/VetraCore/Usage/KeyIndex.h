#pragma once

#include "VetraCore/Usage/ClaudeUsage.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace vetra {

// Which keys a list of entries holds, without a second copy of the keys: an open-addressed
// table (linear probing, half to three quarters full) of 32-bit positions into the list,
// 5 to 8 bytes per entry where a set of keys needed about 22. The list stays its owner's; every call that
// needs a key is given `keyAt(position)`. Entries are only ever appended at the end or
// dropped from the front; anything else (a sort) calls `rebuild`.
class KeyIndex {
public:
    // The position of the entry with this key, or -1.
    template <typename KeyAt> qsizetype find(const ClaudeUsage::Key& key, KeyAt&& keyAt) const {
        if (slots_.empty()) return -1;
        for (size_t i = start(key);; i = next(i)) {
            const quint32 slot = slots_[i];
            if (slot == 0) return -1;
            if (slot - 1 >= base_) {
                const qsizetype position = qsizetype(slot - 1 - base_);
                if (keyAt(position) == key) return position;
            }
        }
    }
    template <typename KeyAt> bool contains(const ClaudeUsage::Key& key, KeyAt&& keyAt) const {
        return find(key, keyAt) >= 0;
    }

    // Records the entry just appended at position `size() - 1` of the list (its key not yet
    // held); `keyAt` must already answer for it.
    template <typename KeyAt> void appended(const ClaudeUsage::Key& key, KeyAt&& keyAt) {
        ++live_;
        if (4 * (used_ + 1) > 3 * slots_.size() || quint64(base_) + quint64(live_) >= quint64(limit)) {
            rebuild(live_, keyAt, 4);
            return;
        }
        place(key, base_ + quint32(live_ - 1));
    }

    // The first `n` entries left the list: their slots count as free from now on.
    void dropFront(qsizetype n) {
        n = std::clamp<qsizetype>(n, 0, live_);
        base_ += quint32(n);
        live_ -= n;
    }

    // Indexes the first `count` entries afresh, two thirds full, or half full when the table
    // grows (so growing stays rare).
    template <typename KeyAt> void rebuild(qsizetype count, KeyAt&& keyAt) { rebuild(count, keyAt, 3); }

    void clear() { rebuild(0, [](qsizetype) { return ClaudeUsage::Key(); }); }
    qsizetype size() const { return live_; }
    size_t capacity() const { return slots_.size(); }

private:
    static constexpr quint32 limit = 0xFFFF'FFF0u;
    // The key is a digest: its bits are already evenly spread, so a word of it scaled to the
    // table's size is a fair start.
    size_t start(const ClaudeUsage::Key& key) const { return size_t((quint64(key.words[0]) * slots_.size()) >> 32); }
    size_t next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

    // `2 / spread` of the slots are taken. The old table goes first: its contents are not
    // needed, and the peak of a sweep is the entries plus one table, not two.
    template <typename KeyAt> void rebuild(qsizetype count, KeyAt&& keyAt, size_t spread) {
        std::vector<quint32>().swap(slots_);
        slots_.assign(std::max<size_t>(64, spread * size_t(count) / 2 + 2), 0);
        base_ = 0;
        used_ = 0;
        live_ = count;
        for (qsizetype i = 0; i < count; ++i)
            place(keyAt(i), quint32(i));
    }

    // A free slot is empty (0) or holds an entry that left (below `base_`).
    void place(const ClaudeUsage::Key& key, quint32 ordinal) {
        for (size_t i = start(key);; i = next(i)) {
            quint32& slot = slots_[i];
            if (slot == 0) ++used_;
            if (slot == 0 || slot - 1 < base_) {
                slot = ordinal + 1;
                return;
            }
        }
    }

    std::vector<quint32> slots_; // ordinal + 1; 0 is empty
    quint32 base_ = 0;           // ordinal of position 0
    size_t used_ = 0;            // slots that are not empty (held or left)
    qsizetype live_ = 0;
};

} // namespace vetra
