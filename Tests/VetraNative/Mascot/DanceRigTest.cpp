// The dance rig: headphones on and off, steps on beats, the idle sway and going home.
#include "VetraNative/Mascot/DanceRig.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Mascot/MascotMotion.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

class DanceRigTest : public ::testing::Test {
protected:
    double now = 2000;
    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        MascotMotion::overrideForTesting(false, true);
    }
    void TearDown() override {
        MascotMotion::overrideForTesting(std::nullopt, std::nullopt);
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
    }
    void step(double s) {
        now += s;
        FrameClock::shared().tick();
    }
    Transform shown(const DanceRig& r) { return std::get<Transform>(r.layer()->presentationValue(QStringLiteral("transform"))); }
};

TEST_F(DanceRigTest, HeadphonesDropInOnceAndVanishUnderReducedMotion) {
    DanceRig rig; // no mascot: the headphones still draw and move
    EXPECT_EQ(rig.phones()->opacity(), 0);
    EXPECT_EQ(rig.cups().size(), 2u);
    rig.wear(true, true);
    EXPECT_TRUE(rig.wearing());
    EXPECT_TRUE(rig.phones()->animation(QStringLiteral("drop")));
    EXPECT_TRUE(rig.layer()->animation(QStringLiteral("land")));
    EXPECT_NEAR(layervalue::toDouble(rig.phones()->presentationValue(QStringLiteral("transform.translation.y"))), 7, 1e-9);
    step(0.25); // the landing squash at its lowest
    EXPECT_NEAR(layervalue::toDouble(rig.layer()->presentationValue(QStringLiteral("transform.scale.y"))), 0.9, 1e-9);
    const auto drop = rig.phones()->animation(QStringLiteral("drop"));
    rig.wear(true, true);
    EXPECT_EQ(rig.phones()->animation(QStringLiteral("drop")), drop);

    MascotMotion::overrideForTesting(true, false);
    rig.wear(false, true);
    EXPECT_EQ(rig.phones()->opacity(), 0);
    EXPECT_TRUE(rig.phones()->animationKeys().isEmpty());
}

TEST_F(DanceRigTest, StepsTakeTheBeatAndTheSwayWaitsForTheLastStep) {
    DanceRig rig;
    rig.dance(true);
    EXPECT_TRUE(rig.dancing());
    EXPECT_TRUE(rig.idling());
    rig.dance(true); // nothing
    struct Row {
        std::optional<double> beat;
        double duration;
    };
    for (const Row& r : {Row{0.4, 0.34}, Row{0.6, 0.42}, Row{std::nullopt, 0.42}}) {
        rig.step(DanceStep::swayLeft, r.beat);
        const auto a = rig.layer()->animation(DanceRig::danceKey);
        ASSERT_TRUE(a);
        EXPECT_NEAR(a->duration, r.duration, 1e-12);
        EXPECT_NEAR(rig.stepEnds(), rig.layer()->currentTime() - 1.0 / 24 + r.duration, 1e-9);
    }
    EXPECT_FALSE(rig.idling());
    EXPECT_FALSE(rig.layer()->animation(DanceRig::idleKey));
    // 0.22 of the way into a sway left: the hit pose.
    step(0.42 * 0.22 - 1.0 / 24 + 1e-9);
    EXPECT_NEAR(shown(rig).rotationZ, 7 * M_PI / 180, 0.01);
    rig.idle();
    const auto sway = rig.layer()->animation(DanceRig::idleKey);
    ASSERT_TRUE(sway);
    EXPECT_NEAR(sway->beginTime, rig.stepEnds(), 1e-9);

    // Reduced motion: a request to dance stops the dance and springs home.
    MascotMotion::overrideForTesting(true, false);
    rig.dance(true);
    EXPECT_FALSE(rig.dancing());
    EXPECT_TRUE(rig.layer()->animation(DanceRig::homeKey));
    EXPECT_FALSE(rig.layer()->animation(DanceRig::danceKey));
    rig.dance(false); // not dancing: nothing
}

} // namespace
} // namespace vetra
