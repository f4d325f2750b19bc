#include "VetraCore/Notch/MascotMode.h"

#include <gtest/gtest.h>

using vetra::MascotMode;

TEST(MascotMode, RawValuesRoundTripAndOnlyExactTextParses) {
    EXPECT_EQ(rawValue(MascotMode::vetra), "vetra");
    EXPECT_EQ(rawValue(MascotMode::professional), "professional");
    for (MascotMode mode : vetra::allMascotModes)
        EXPECT_EQ(vetra::parseMascotMode(rawValue(mode)), mode);
    for (const char* other : {"Professional", "VETRA", " vetra", "", "plain"})
        EXPECT_FALSE(vetra::parseMascotMode(other)) << other;
}
