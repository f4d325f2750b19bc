#include "VetraCore/Theme/MotionProfile.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
MotionProfile offsets(double damping, double response, double tallLag) {
    MotionProfile p;
    p.damping = damping;
    p.response = response;
    p.tallLag = tallLag;
    return p;
}
} // namespace

TEST(MotionProfile, PlainSpringKeepsSpringsUnrounded) {
    const ProfiledSpring s{0.4234, 0.7049};
    EXPECT_EQ(MotionProfiles::adjust(s, false, MotionProfile::spring()), s);
    EXPECT_EQ(MotionProfiles::adjust(s, true, MotionProfile::spring()), s);
}

TEST(MotionProfile, OffsetsRoundAndClamp) {
    struct Case {
        const char* name;
        MotionProfile profile;
        ProfiledSpring in;
        bool tall;
        ProfiledSpring out;
    };
    const Case cases[] = {
        {"apple open", offsets(0.08, 0.04, 0), {0.42, 0.7}, false, {0.46, 0.78}},
        {"apple tall ignores zero lag", offsets(0.08, 0.04, 0), {0.44, 0.66}, true, {0.48, 0.74}},
        {"aqua damping tops at 1", offsets(1.0, 0.08, 0.1), {0.42, 0.5}, false, {0.5, 1.0}},
        {"aqua tall lag", offsets(1.0, 0.08, 0.1), {0.44, 0.66}, true, {0.62, 1.0}},
        {"negative damping floors at 0.3", offsets(-0.9, 0, 0), {0.42, 0.7}, false, {0.42, 0.3}},
        {"halves away from zero", offsets(0.005, 0.005, 0), {0.3, 0.5}, false, {0.31, 0.51}},
        {"response is never clamped", offsets(0, -1, 0), {0.42, 0.7}, false, {-0.58, 0.7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = MotionProfiles::adjust(c.in, c.tall, c.profile);
        EXPECT_DOUBLE_EQ(got.response, c.out.response);
        EXPECT_DOUBLE_EQ(got.damping, c.out.damping);
    }
}

TEST(MotionProfile, BlurOnlyForBlurringSpringProfiles) {
    MotionProfile genie;
    genie.kind = MotionProfile::Kind::genie;
    MotionProfile noBlur;
    noBlur.blur = false;
    EXPECT_TRUE(MotionProfiles::allowsMorphBlur(MotionProfile::spring()));
    EXPECT_FALSE(MotionProfiles::allowsMorphBlur(genie));
    EXPECT_FALSE(MotionProfiles::allowsMorphBlur(noBlur));
}

TEST(MotionProfile, KindRawValues) {
    EXPECT_EQ(parseMotionProfileKind(QStringLiteral("genie")), MotionProfile::Kind::genie);
    EXPECT_EQ(parseMotionProfileKind(QStringLiteral("Genie")), std::nullopt);
    EXPECT_EQ(rawValue(MotionProfile::Kind::refresh), QStringLiteral("refresh"));
}
