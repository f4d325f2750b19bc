// The tests' main ends a program that spins on one message, and lets a message that only
// comes often through.
#include "Support/SpinGuard.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(SpinGuard, TheSameMessageWithoutEndEndsTheProgramSayingSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (;;) qWarning("QSocketNotifier: Invalid socket 42 and type 'Read', disabling...");
        },
        ::testing::ExitedWithCode(test::kSpinExitCode), "the program spins on it: QSocketNotifier: Invalid socket 42");
    // Messages that change, however many, end nothing.
    EXPECT_EXIT(
        {
            for (long i = 0; i < 3 * test::kSpinMessages; ++i) qWarning("tick %ld", i % 2);
            std::fprintf(stderr, "all said\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "all said");
}
