#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vetra {

// Positions in a caller's list of texts, found by text in expected constant time. The caller
// keeps the texts; the index keeps, in one flat open-addressing array, 32 bits of each
// text's hash beside its position, so a lookup in a very large list costs about one cache
// miss and entering a text allocates nothing. Free of Qt, so the approval hook tool can use it.
class StringIndex {
public:
    static constexpr std::size_t npos = std::size_t(-1);

    // The position of an entered text equal to `text` (`textAt(position)` gives the caller's
    // texts); when there is none, enters `position` for `text` and returns npos.
    template <class TextAt>
    std::size_t findOrAdd(std::string_view text, std::size_t position, const TextAt& textAt) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const std::uint32_t tag = tagOf(text);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) {
                slots_[at] = (std::uint64_t(tag) << 32) | std::uint64_t(position + 1);
                ++used_;
                return npos;
            }
            const std::size_t other = std::size_t(slot & 0xffffffffu) - 1;
            if (std::uint32_t(slot >> 32) == tag && std::string_view(textAt(other)) == text) return other;
        }
    }

    // The position of an entered text equal to `text`, or npos.
    template <class TextAt> std::size_t find(std::string_view text, const TextAt& textAt) const {
        if (slots_.empty()) return npos;
        const std::uint32_t tag = tagOf(text);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) return npos;
            const std::size_t other = std::size_t(slot & 0xffffffffu) - 1;
            if (std::uint32_t(slot >> 32) == tag && std::string_view(textAt(other)) == text) return other;
        }
    }

    std::size_t size() const { return used_; }

private:
    static std::uint32_t tagOf(std::string_view text) {
        const std::size_t h = std::hash<std::string_view>{}(text);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    // A slot holds the hash's 32 bits above the position plus one; 0 is empty.
    void grow() {
        std::vector<std::uint64_t> old(std::max<std::size_t>(64, slots_.size() * 2), 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) continue;
            std::size_t at = std::uint32_t(slot >> 32) & mask;
            while (slots_[at] != 0)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
};

} // namespace vetra
