#include "VetraCore/Notch/MotionTuning.h"

#include <gtest/gtest.h>

using namespace vetra;
using M = MotionSettings;

namespace {
void expectSpring(const SpringParams& s, double response, double damping, const char* what) {
    EXPECT_NEAR(s.response, response, 1e-12) << what;
    EXPECT_NEAR(s.damping, damping, 1e-12) << what;
}
} // namespace

TEST(MotionTuning, WorkedSpringTable) {
    struct Case {
        M::Bounce bounce;
        M::Speed speed;
        double open[2], openTall[2], peek[2], peekTall[2];
    };
    const Case cases[] = {
        {M::Bounce::none, M::Speed::snappy, {0.32, 1.0}, {0.34, 0.96}, {0.28, 1.0}, {0.3, 1.0}},
        {M::Bounce::island, M::Speed::standard, {0.42, 0.7}, {0.44, 0.66}, {0.38, 0.76}, {0.4, 0.72}},
        {M::Bounce::playful, M::Speed::relaxed, {0.55, 0.55}, {0.57, 0.51}, {0.51, 0.61}, {0.53, 0.57}},
    };
    for (const Case& c : cases) {
        M s;
        s.bounce = c.bounce;
        s.speed = c.speed;
        const IslandSprings sp = MotionTuning::springs(s);
        expectSpring(sp.open, c.open[0], c.open[1], "open");
        expectSpring(sp.openTall, c.openTall[0], c.openTall[1], "openTall");
        expectSpring(sp.peek, c.peek[0], c.peek[1], "peek");
        expectSpring(sp.peekTall, c.peekTall[0], c.peekTall[1], "peekTall");
    }
}

TEST(MotionTuning, LookupTables) {
    EXPECT_EQ(MotionTuning::hoverOpen(M::HoverOpen::longer), 0.35);
    EXPECT_EQ(MotionTuning::closeAfter(M::CloseAfter::quick), 0.2);
    EXPECT_EQ(MotionTuning::peekScale(M::PeekLength::long_), 1.6);
    EXPECT_EQ(MotionTuning::blurRadii(M::Blur::off), std::nullopt);
    EXPECT_EQ(MotionTuning::blurRadii(M::Blur::strong), (BlurRadii{5, 12}));
    EXPECT_FALSE(MotionTuning::reduced(M::ReduceMotion::system, false));
    EXPECT_TRUE(MotionTuning::reduced(M::ReduceMotion::on, false));
    EXPECT_FALSE(MotionTuning::reduced(M::ReduceMotion::off, true));
}

TEST(MotionTuning, SkinProfilesAdjustSpringsAndBlur) {
    MotionProfile none;
    EXPECT_EQ(MotionTuning::springs(M(), none), MotionTuning::springs(M()));
    MotionProfile stiff;
    stiff.damping = -0.5;
    stiff.response = 0.1;
    stiff.tallLag = 0.05;
    const IslandSprings s = MotionTuning::springs(M(), stiff);
    for (const SpringParams& p : {s.open, s.openTall, s.peek, s.peekTall})
        EXPECT_EQ(p.damping, 0.3);
    EXPECT_NEAR(s.open.response, 0.52, 1e-12);
    EXPECT_NEAR(s.openTall.response, 0.59, 1e-12);
    MotionProfile noBlur;
    noBlur.blur = false;
    MotionProfile stepped;
    stepped.kind = MotionProfile::Kind::refresh;
    for (M::Blur b : allBlurs) {
        EXPECT_EQ(MotionTuning::blurRadii(b, noBlur), std::nullopt);
        EXPECT_EQ(MotionTuning::blurRadii(b, stepped), std::nullopt);
        EXPECT_EQ(MotionTuning::blurRadii(b, MotionProfile::spring()), MotionTuning::blurRadii(b));
    }
}

TEST(MotionTuning, ApplyWritesTheProcessSprings) {
    M playful;
    playful.bounce = M::Bounce::playful;
    Springs::apply(playful);
    EXPECT_EQ(Springs::open(), MotionTuning::springs(playful).open);
    Springs::apply(M());
    expectSpring(Springs::open(), 0.42, 0.7, "open");
    expectSpring(Springs::openTall(), 0.44, 0.66, "openTall");
    expectSpring(Springs::peek(), 0.38, 0.76, "peek");
    expectSpring(Springs::peekTall(), 0.4, 0.72, "peekTall");
    EXPECT_EQ(Springs::close, (SpringParams{0.3, 1.0}));
}
