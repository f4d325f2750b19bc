#include "VetraCore/Support/Subscription.h"

#include <gtest/gtest.h>

using vetra::Subscription;

TEST(Subscription, CancelRunsOnceAndCopiesShareTheToken) {
    int runs = 0;
    Subscription s([&] { ++runs; });
    Subscription copy = s;
    EXPECT_TRUE(s.isActive());
    s.cancel();
    copy.cancel();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(copy.isActive());
}

TEST(Subscription, DroppingTheLastCopyCancels) {
    int runs = 0;
    {
        Subscription s([&] { ++runs; });
        Subscription copy = s;
    }
    EXPECT_EQ(runs, 1);
}

TEST(Subscription, DetachKeepsTheRegistration) {
    int runs = 0;
    {
        Subscription s([&] { ++runs; });
        s.detach();
    }
    EXPECT_EQ(runs, 0);
    Subscription empty;
    empty.cancel();
    EXPECT_FALSE(empty.isActive());
}
