#include "VetraCore/Usage/KeyIndex.h"

#include <deque>

#include <gtest/gtest.h>

using namespace vetra;

namespace {

ClaudeUsage::Key keyOf(quint32 a, quint32 b, quint32 c) {
    ClaudeUsage::Key key;
    key.words[0] = a;
    key.words[1] = b;
    key.words[2] = c;
    return key;
}

} // namespace

// Keys that start their probe at one slot and share the bits a slot keeps of them are still
// told apart by the whole key; keys that share only the start are told apart by those bits.
TEST(KeyIndex, KeysAlikeInTheirSlotsAreToldApart) {
    std::vector<ClaudeUsage::Key> keys;
    for (quint32 c = 0; c < 20; ++c)
        keys.push_back(keyOf(0x8000'0000u, 0xAB00'0000u, c)); // one start, one tag
    for (quint32 b = 0; b < 20; ++b)
        keys.push_back(keyOf(0x8000'0000u, b << 27, 7)); // one start, tags of their own
    const auto keyAt = [&](qsizetype i) -> const ClaudeUsage::Key& { return keys[size_t(i)]; };
    KeyIndex index;
    for (const ClaudeUsage::Key& key : keys)
        index.appended(key, keyAt);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(index.find(keys[i], keyAt), qsizetype(i)) << i;
    EXPECT_EQ(index.find(keyOf(0x8000'0000u, 0xAB00'0000u, 99), keyAt), -1);
    EXPECT_EQ(index.find(keyOf(0x8000'0000u, 0xAC00'0000u, 0), keyAt), -1);
    EXPECT_EQ(index.find(keyOf(0x8000'0001u, 0xAB00'0000u, 0), keyAt), -1);
}

// A window of keys moving on for longer than a slot's bits for positions reach: the table is
// built afresh on the way and every key in the window stays known, every key gone unknown.
TEST(KeyIndex, AWindowMovingPastThePositionsASlotHolds) {
    std::deque<ClaudeUsage::Key> window;
    const auto keyAt = [&](qsizetype i) -> const ClaudeUsage::Key& { return window[size_t(i)]; };
    constexpr quint32 total = (1u << 24) + 5000, kept = 1000;
    // Each key starts its probe where the key that just left the window started, so it takes
    // that slot again and the table never fills: only the positions' bits running out make
    // it build afresh.
    const auto keyNumber = [](quint32 n) { return keyOf((n % kept) * (0xFFFF'FFFFu / kept), n * 2246822519u, n); };
    KeyIndex index;
    for (quint32 n = 0; n < total; ++n) {
        if (window.size() == kept) {
            window.pop_front();
            index.dropFront(1);
        }
        window.push_back(keyNumber(n));
        index.appended(window.back(), keyAt);
        if (n % 4'000'000 == 0 || n + 1 == total) {
            for (quint32 k = 0; k < kept && k <= n; ++k)
                ASSERT_EQ(index.find(keyNumber(n - k), keyAt), qsizetype(window.size()) - 1 - qsizetype(k)) << n << " " << k;
            if (n >= kept) {
                EXPECT_EQ(index.find(keyNumber(n - kept), keyAt), -1) << n;
            }
        }
    }
    EXPECT_EQ(index.size(), qsizetype(kept));
}
