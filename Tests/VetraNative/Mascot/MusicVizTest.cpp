// The music bars with a fake tap: modes, smoothing, breathing and the dancer's cues.
#include "VetraNative/Mascot/MusicViz.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Mascot/DanceRig.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

class FakeTap : public AudioLevels {
public:
    bool startOk = true;
    bool on = false;
    int starts = 0, stops = 0;
    bool start() override {
        ++starts;
        on = startOk;
        return startOk;
    }
    void stop() override {
        ++stops;
        on = false;
    }
    bool running() const override { return on; }
};

class MusicVizTest : public ::testing::Test {
protected:
    double now = 3000;
    FakeTap tap;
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
    static std::vector<double> heights(const MusicViz& v) {
        std::vector<double> out;
        for (const auto& b : v.barLayers()) out.push_back(b->bounds().height());
        return out;
    }
};

TEST_F(MusicVizTest, RestsAtTheRestingHeightsAndSizesLevels) {
    MusicViz viz(&tap, true);
    const std::vector<double> rest{6.9, 10.15, 13.4, 9.5, 6.64};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(heights(viz)[i], rest[i], 1e-9);
    EXPECT_DOUBLE_EQ(MusicViz::barHeight(-0.2), 3);
    EXPECT_DOUBLE_EQ(MusicViz::barHeight(1.4), 16);
    // Reduced motion: breathing shows the resting heights without moving.
    MascotMotion::overrideForTesting(true, false);
    viz.run(Energy::Bars::breath);
    EXPECT_TRUE(viz.breathing());
    EXPECT_FALSE(viz.barLayers()[0]->animation(QStringLiteral("breath")));
}

TEST_F(MusicVizTest, LiveLevelsAreSmoothedAndDriveTheDancer) {
    MusicViz viz(&tap, true);
    auto rig = std::make_shared<DanceRig>();
    viz.setDancer(rig);
    rig->dance(true);
    viz.run(Energy::Bars::live);
    viz.run(Energy::Bars::live); // nothing more
    EXPECT_EQ(tap.starts, 1);
    EXPECT_TRUE(viz.breathing());
    ASSERT_TRUE(viz.barLayers()[2]->animation(QStringLiteral("breath")));

    step(0.3); // 0.3 s after the last frame: smoothed over 0.25 s
    tap.deliver(std::vector<double>{1, 0, 0, 0, 0});
    EXPECT_FALSE(viz.breathing());
    const double middle = viz.shown()[2]; // bar 2 shows the bass band
    EXPECT_GT(middle, 0.99);
    EXPECT_NEAR(heights(viz)[2], MusicViz::barHeight(middle), 1e-9);
    EXPECT_TRUE(viz.barLayers()[2]->animation(QStringLiteral("level")));
    // The bass hit was an onset: the dancer stepped.
    EXPECT_TRUE(rig->layer()->animation(DanceRig::danceKey));

    // Falling bars follow with their band's time constant.
    const double before = viz.shown()[0];
    step(0.1);
    tap.deliver(std::vector<double>{0, 0, 0, 0, 0});
    const double target = Spectrum::target(0, 0, now);
    EXPECT_NEAR(viz.shown()[0], before + (target - before) * (1 - std::exp(-0.1 / Spectrum::tau(false, 3))), 1e-9);

    // Silence goes back to breathing and idles the dancer.
    tap.deliver(std::nullopt);
    EXPECT_TRUE(viz.breathing());
    EXPECT_TRUE(rig->idling());
}

TEST_F(MusicVizTest, TheTapIsReleasedASecondAfterLeavingLive) {
    MusicViz viz(&tap, true);
    viz.run(Energy::Bars::live);
    EXPECT_TRUE(tap.holders().contains(&viz));
    viz.run(Energy::Bars::breath);
    EXPECT_TRUE(viz.tapStop().armed());
    EXPECT_DOUBLE_EQ(viz.tapStop().delay(), 1.0);
    viz.run(Energy::Bars::live); // back within the second: the tap keeps running
    EXPECT_FALSE(viz.tapStop().armed());
    EXPECT_EQ(tap.stops, 0);
    viz.run(Energy::Bars::off);
    viz.tapStop().fireNow();
    EXPECT_FALSE(tap.holders().contains(&viz));
    EXPECT_EQ(tap.stops, 1);
    EXPECT_FALSE(viz.barLayers()[0]->animation(QStringLiteral("breath")));

    // A tap that fails to start leaves the bars breathing and holds nothing.
    FakeTap broken;
    broken.startOk = false;
    MusicViz other(&broken, true);
    other.run(Energy::Bars::live);
    EXPECT_TRUE(other.breathing());
    EXPECT_TRUE(broken.holders().isEmpty());
    // Off-screen runs never start the tap.
    FakeTap unused;
    MusicViz offscreen(&unused, false);
    offscreen.run(Energy::Bars::live);
    EXPECT_EQ(unused.starts, 0);
}

TEST_F(MusicVizTest, TintsFromTheCoverOrTheVisor) {
    MusicViz viz(&tap, true);
    viz.tint(QImage());
    const QList<QColor> c = viz.barLayers()[0]->colors();
    ASSERT_EQ(c.size(), 2);
    EXPECT_NEAR(c[0].hsvSaturationF(), 0.203, 0.003);
    EXPECT_NEAR(c[0].valueF(), 1, 1e-6);
    EXPECT_NEAR(c[1].hsvSaturationF(), 0.451, 0.003);
    EXPECT_NEAR(c[1].alphaF(), 0.92, 0.003);
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(QColor(220, 30, 30));
    viz.tint(red);
    EXPECT_NEAR(viz.barLayers()[0]->colors()[1].hsvHueF(), 0, 0.01);
}

} // namespace
} // namespace vetra
