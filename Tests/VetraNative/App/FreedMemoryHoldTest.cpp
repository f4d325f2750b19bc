#include "FreedMemoryHold.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <memory>

namespace {

struct Block {
    char bytes[200] = {};
};

std::uintptr_t madeAndGone() {
    auto block = std::make_unique<Block>();
    return reinterpret_cast<std::uintptr_t>(block.get());
}

} // namespace

// The heap hands a block just given back to the next ask of its size; under a hold it may not,
// so a new object never stands where a dead one did.
TEST(FreedMemoryHold, ABlockGivenBackIsNotHandedOutAgainWhileHeld) {
    vetra::test::FreedMemoryHold hold;
    const std::uintptr_t gone = madeAndGone();
    for (int i = 0; i < 64; ++i) {
        auto block = std::make_unique<Block>();
        EXPECT_NE(reinterpret_cast<std::uintptr_t>(block.get()), gone) << "ask " << i;
    }
}
