// Moment poses as layer tracks: only moving channels make animations, keyed per moment.
#include "VetraNative/Mascot/MomentKeys.h"

#include "VetraNative/Layers/FrameClock.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

class MomentKeysTest : public ::testing::Test {
protected:
    double now = 700;
    void SetUp() override { FrameClock::shared().setTimeSource([this] { return now; }); }
    void TearDown() override {
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
    }
    QStringList keysFor(Moment m, double dir) {
        auto l = Layer::create();
        MomentKeys::body(MomentCurves::samples(m, 120, dir), facts(m).duration, 0, QStringLiteral("moment-1"), *l, *l,
                         *l, 1);
        QStringList keys = l->animationKeys();
        keys.sort();
        return keys;
    }
};

TEST_F(MomentKeysTest, OnlyMovingChannelsBecomeTracks) {
    EXPECT_TRUE(keysFor(Moment::blink, 1).isEmpty());
    EXPECT_EQ(keysFor(Moment::glance, 1),
              (QStringList{QStringLiteral("moment-1-transform.rotation.z"), QStringLiteral("moment-1-transform.translation.x")}));
    EXPECT_EQ(keysFor(Moment::cheer, 1),
              (QStringList{QStringLiteral("moment-1-transform.rotation.z"), QStringLiteral("moment-1-transform.scale.x"),
                           QStringLiteral("moment-1-transform.scale.y"), QStringLiteral("moment-1-transform.translation.y")}));
    auto l = Layer::create();
    MomentKeys::body({}, 1, 0, QStringLiteral("t"), *l, *l, *l, 1);
    EXPECT_TRUE(l->animationKeys().isEmpty());
}

TEST_F(MomentKeysTest, DelayedTracksHoldTheirFirstValue) {
    auto l = Layer::create();
    const auto samples = MomentCurves::samples(Moment::cheer, 120, 1);
    MomentKeys::body(samples, 1.15, 0.3, QStringLiteral("moment-7"), *l, *l, *l, 2);
    const auto a = l->animation(QStringLiteral("moment-7-transform.translation.y"));
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->beginTime, l->currentTime() + 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(layervalue::toDouble(l->presentationValue(QStringLiteral("transform.translation.y"))), 0);
    now += 0.3 + 0.4; // 0.4 s into the cheer: 4.6 units up, 2 points each
    FrameClock::shared().tick();
    EXPECT_NEAR(layervalue::toDouble(l->presentationValue(QStringLiteral("transform.translation.y"))), 9.2, 0.05);
}

TEST_F(MomentKeysTest, StarBurstTimings) {
    auto host = Layer::create();
    MomentArt::sparkles(*host, QPointF(10, 20), 1, 0.32);
    ASSERT_EQ(host->sublayers().size(), 4u);
    const double delays[] = {0, 0.05, 0.1, 0.08};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto g = host->sublayers()[i]->animation(QStringLiteral("spark"));
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->beginTime, host->currentTime() + 0.32 + delays[i], 1e-9);
        EXPECT_DOUBLE_EQ(g->duration, 0.72);
        EXPECT_DOUBLE_EQ(host->sublayers()[i]->opacity(), 0);
    }
}

} // namespace
} // namespace vetra
