#pragma once

#include "VetraCore/Usage/ClaudeUsage.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace vetra {

// Which keys a list of entries holds, without a second copy of the keys: an open-addressed
// table (linear probing, half to three quarters full) of 32-bit positions into the list,
// 5 to 8 bytes per entry where a set of keys needed about 22. The bits of a slot that its
// position does not need hold a few bits of the key, so a probe passes over most slots of
// other keys without reading their entries (a lookup in a table larger than the caches
// would otherwise wait for memory at every slot of its run). The list stays its owner's; every call that
// needs a key is given `keyAt(position)`. Entries are only ever appended at the end or
// dropped from the front; anything else (a sort) calls `rebuild`.
class KeyIndex {
public:
    // The position of the entry with this key, or -1.
    template <typename KeyAt> qsizetype find(const ClaudeUsage::Key& key, KeyAt&& keyAt) const {
        if (slots_.empty()) return -1;
        const quint32 tag = tagOf(key);
        for (size_t i = start(key);; i = next(i)) {
            const quint32 slot = slots_[i];
            if (slot == 0) return -1;
            const quint32 ordinal = slot & mask_;
            if ((slot & ~mask_) == tag && ordinal - 1 >= base_) {
                const qsizetype position = qsizetype(ordinal - 1 - base_);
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
        if (4 * (used_ + 1) > 3 * slots_.size() || quint64(base_) + quint64(live_) >= quint64(limit())) {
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
    // Ordinals stay below this; past it the table is built afresh from position 0. It is at
    // least four times the slots, so that happens at most once every few table sizes of
    // appends.
    quint32 limit() const { return mask_ - 15; }
    // The key's bits kept in the slot: the top bits of a word that `start` does not use.
    quint32 tagOf(const ClaudeUsage::Key& key) const { return key.words[1] & ~mask_; }
    // The key is a digest: its bits are already evenly spread, so a word of it scaled to the
    // table's size is a fair start.
    size_t start(const ClaudeUsage::Key& key) const { return size_t((quint64(key.words[0]) * slots_.size()) >> 32); }
    size_t next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

    // `2 / spread` of the slots are taken. The old table goes first: its contents are not
    // needed, and the peak of a sweep is the entries plus one table, not two.
    template <typename KeyAt> void rebuild(qsizetype count, KeyAt&& keyAt, size_t spread) {
        std::vector<quint32>().swap(slots_);
        slots_.assign(std::max<size_t>(64, spread * size_t(count) / 2 + 2), 0);
        // Ordinal + 1 takes the low bits: at least 24, and enough for four times the slots.
        int bits = 24;
        while (bits < 32 && (quint64(1) << bits) < 4 * quint64(slots_.size()))
            ++bits;
        mask_ = quint32((quint64(1) << bits) - 1);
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
            if (slot == 0 || (slot & mask_) - 1 < base_) {
                slot = tagOf(key) | (ordinal + 1);
                return;
            }
        }
    }

    std::vector<quint32> slots_; // the key's tag, then ordinal + 1 in the bits of `mask_`; 0 is empty
    quint32 mask_ = 0xFFFF'FFFFu;
    quint32 base_ = 0;           // ordinal of position 0
    size_t used_ = 0;            // slots that are not empty (held or left)
    qsizetype live_ = 0;
};

} // namespace vetra
