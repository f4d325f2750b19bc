#include "VetraCore/Support/StringIndex.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using vetra::StringIndex;

namespace {

// Texts entered in list order; a repeat finds the first position of its text, through
// several growths of the table, and texts that differ only late or in length stay apart.
TEST(StringIndex, RepeatsFindTheFirstPositionThroughGrowth) {
    std::vector<std::string> list;
    StringIndex index;
    const auto textAt = [&](std::size_t i) -> const std::string& { return list[i]; };
    const auto enter = [&](const std::string& text) {
        const std::size_t earlier = index.findOrAdd(text, list.size(), textAt);
        if (earlier == StringIndex::npos) list.push_back(text);
        return earlier;
    };
    EXPECT_EQ(enter(""), StringIndex::npos);
    EXPECT_EQ(enter("a"), StringIndex::npos);
    EXPECT_EQ(enter(std::string("a\0", 2)), StringIndex::npos);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(enter("text-" + std::to_string(i)), StringIndex::npos) << i;
    for (int i = 4999; i >= 0; i -= 7)
        ASSERT_EQ(enter("text-" + std::to_string(i)), std::size_t(i) + 3) << i;
    EXPECT_EQ(enter(""), 0u);
    EXPECT_EQ(enter("a"), 1u);
    EXPECT_EQ(enter("text-"), StringIndex::npos);
    EXPECT_EQ(index.size(), list.size());
    EXPECT_EQ(list.size(), 5004u);
}

} // namespace
