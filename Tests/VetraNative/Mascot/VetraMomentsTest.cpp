// The moments player on a stepped media clock: what it plays, when, and on which layers.
#include "VetraNative/Mascot/VetraMoments.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Mascot/DanceRig.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

class VetraMomentsTest : public ::testing::Test {
protected:
    double now = 10000;
    MascotEnergy energy;
    Atlas atlas{QStringLiteral(VETRA_SOURCE_ROOT "/Resources/Mascot")};
    LayerPtr root = Layer::create();
    std::shared_ptr<MascotLayer> vetra;
    std::shared_ptr<DanceRig> rig;
    std::unique_ptr<VetraMoments> player;

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        MascotMotion::overrideForTesting(false, true);
        vetra = MascotLayer::create(QStringLiteral("vetra-wing"), 34, &atlas);
        vetra->show(Mood::idle, false, 0.14);
        rig = std::make_shared<DanceRig>(vetra);
        root->addSublayer(rig->layer());
        rig->layer()->setPosition(QPointF(100, 20));
        player = std::make_unique<VetraMoments>(vetra, rig->layer(), rig, [this] { return energy; });
        player->seedBlinks(42);
    }
    void TearDown() override {
        player.reset();
        MascotMotion::overrideForTesting(std::nullopt, std::nullopt);
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
    }
    void step(double s) {
        now += s;
        FrameClock::shared().tick();
    }
    double value(const Layer& l, const char* key) { return layervalue::toDouble(l.presentationValue(QString::fromLatin1(key))); }
};

TEST_F(VetraMomentsTest, FirstShowingWavesOnceAfterAShortWait) {
    player->update(true, false, 1);
    ASSERT_TRUE(player->live());
    EXPECT_EQ(player->serial(), 1);
    // The paw sits beside the body, turned, and shows 0.3 s in.
    EXPECT_NEAR(player->paw()->position().x(), 23.6, 1e-9);
    EXPECT_NEAR(player->paw()->position().y(), 12.64, 1e-9);
    EXPECT_NEAR(player->paw()->transform().rotationZ, -75 * M_PI / 180, 1e-12);
    EXPECT_DOUBLE_EQ(value(*player->paw(), "opacity"), 0);
    step(0.3 + 0.5);
    EXPECT_NEAR(value(*player->paw(), "opacity"), 1, 1e-9);
    // Hidden and shown again five minutes later: no second wave.
    player->update(false, false, 1);
    EXPECT_FALSE(player->live());
    step(300);
    player->update(true, false, 1);
    EXPECT_EQ(player->serial(), 1);
}

TEST_F(VetraMomentsTest, BlinksFollowTheSeededClockAndCloseTheEyes) {
    player->update(true, false, 1);
    step(3); // the wave is over
    ASSERT_TRUE(player->blinkWork().armed());
    // The blink clock was seeded with 42 before the player went live.
    EXPECT_DOUBLE_EQ(player->blinkWork().delay(), 5.966259515087294);
    const int before = player->serial();
    step(6);
    player->blinkWork().fireNow();
    EXPECT_EQ(player->serial(), before + 1);
    step(0.07); // fully shut: the eyes shrink to 12 % and the patch shows
    EXPECT_NEAR(value(*player->eyes(), "transform.scale.y"), 0.12, 0.02);
    EXPECT_NEAR(value(*player->patch(), "opacity"), 1, 1e-9);
    step(1);
    EXPECT_DOUBLE_EQ(value(*player->eyes(), "opacity"), 0);
    // The next two draws: 4.11 s single, then 3.15 s double (two closings 0.26 s apart).
    EXPECT_DOUBLE_EQ(player->blinkWork().delay(), 4.114404521020555);
    step(5);
    player->blinkWork().fireNow();
    EXPECT_DOUBLE_EQ(player->blinkWork().delay(), 3.152120674160985);
    step(4);
    const int single = player->serial();
    player->blinkWork().fireNow();
    EXPECT_EQ(player->serial(), single + 2);
    const auto second = player->eyes()->animation(QStringLiteral("moment-%1-opacity").arg(single + 2));
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->beginTime - player->eyes()->animation(QStringLiteral("moment-%1-opacity").arg(single + 1))->beginTime,
                0.26, 1e-9);
}

// Between blinks the frame clock sleeps, and through a blink too between its held steps: from
// rest it draws one frame at the display's rate, then wakes once for each step that shows the
// eyes differently and once as they open again (the start is the rest pose already on screen,
// so it is not drawn again at once). A double blink sleeps through the gap between its two
// closings and wakes once as the second begins.
TEST_F(VetraMomentsTest, ABlinkWakesTheClockForItsStepsOnly) {
    auto& clock = FrameClock::shared();
    LayerHost host;
    host.resize(200, 60);
    host.setRootLayer(root);
    player->update(true, false, 1);
    step(3); // the hello wave is over
    step(0.02);
    // Straight to each wake-up while the clock sleeps, a refresh at a time while it ticks.
    auto drive = [&] {
        int wakes = 0, ticking = 0;
        for (int guard = 0; (clock.isTicking() || clock.isScheduled()) && guard < 60; ++guard, ++wakes) {
            if (clock.isTicking()) ++ticking;
            step(clock.isTicking() ? 1.0 / 60 : clock.scheduledIn());
        }
        return std::pair(wakes, ticking);
    };
    // 0.18 s in steps of 35 ms: four changes after the rest pose, and the eyes open again
    // (at the display's rate a closing was eleven frames).
    constexpr int framesPerClosing = 5;
    auto blink = [&](int closings) {
        ASSERT_TRUE(player->blinkWork().armed());
        EXPECT_FALSE(clock.isTicking());
        EXPECT_FALSE(clock.isScheduled());
        step(player->blinkWork().delay());
        const int before = host.framesPresented();
        const int serial = player->serial();
        player->blinkWork().fireNow();
        ASSERT_EQ(player->serial(), serial + closings);
        QCoreApplication::processEvents();
        EXPECT_EQ(host.framesPresented(), before) << "the start shows the rest pose already drawn";
        const auto [wakes, ticking] = drive();
        EXPECT_EQ(ticking, 1) << "the clock ran at the display's rate through a blink";
        EXPECT_EQ(host.framesPresented() - before, 1 + framesPerClosing * closings + (closings - 1));
        EXPECT_EQ(wakes, 1 + framesPerClosing * closings + (closings - 1));
        EXPECT_FALSE(clock.isScheduled());
    };
    // The first blink puts the eye pictures on their layers, which is drawn at once.
    step(player->blinkWork().delay());
    player->blinkWork().fireNow();
    drive();
    // The seeded clock goes on with a single blink, then a double one.
    blink(1);
    blink(2);
}

// Both closings of a double blink show: the second one's eye tracks wait from the layers'
// own values and so leave the first one showing meanwhile.
TEST_F(VetraMomentsTest, ADoubleBlinkShowsBothClosings) {
    player->update(true, false, 1);
    step(3); // the hello wave is over
    // The seeded clock: two single blinks, then a double one.
    for (int closings : {1, 1, 2}) {
        step(player->blinkWork().delay());
        const int serial = player->serial();
        player->blinkWork().fireNow();
        ASSERT_EQ(player->serial(), serial + closings);
    }
    struct Case {
        const char* name;
        double at, scale, shown;
    };
    const Case cases[] = {
        {"the first closing, shut", 0.07, 0.12, 1},
        {"between the two", 0.22, 1, 0},
        {"the second closing, shut", 0.26 + 0.07, 0.12, 1},
        {"after both", 0.26 + 0.2, 1, 0},
    };
    double at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        step(c.at - at);
        at = c.at;
        EXPECT_NEAR(value(*player->eyes(), "transform.scale.y"), c.scale, 0.02);
        EXPECT_NEAR(value(*player->eyes(), "opacity"), c.shown, 1e-9);
        EXPECT_NEAR(value(*player->patch(), "opacity"), c.shown, 1e-9);
    }
}

TEST_F(VetraMomentsTest, FocusBreathesAndSettlesBack) {
    player->update(true, false, 1);
    player->mood(Mood::focused);
    EXPECT_TRUE(rig->layer()->animation(QStringLiteral("focus-transform.scale.y")));
    EXPECT_FALSE(player->blinkWork().armed());
    step(2.6);
    player->mood(Mood::idle);
    EXPECT_FALSE(rig->layer()->animation(QStringLiteral("focus-transform.scale.y")));
    const auto home = rig->layer()->animation(QStringLiteral("focus-home-transform.scale.y"));
    ASSERT_TRUE(home);
    EXPECT_DOUBLE_EQ(home->duration, 0.45);
}

TEST_F(VetraMomentsTest, DozesAfterTenIdleMinutesAndWakesOnAMood) {
    player->update(true, false, 1);
    ASSERT_TRUE(player->dozeWork().armed());
    EXPECT_NEAR(player->dozeWork().delay(), 600.05, 1e-6);
    step(600.05);
    player->dozeWork().fireNow();
    EXPECT_TRUE(player->director().dozing());
    EXPECT_FALSE(player->blinkWork().armed());
    ASSERT_TRUE(player->swapWork().armed());
    EXPECT_DOUBLE_EQ(player->swapWork().delay(), 1.6);
    step(1.6);
    player->swapWork().fireNow();
    EXPECT_EQ(vetra->mood(), Mood::sleepy);
    player->mood(Mood::happy);
    EXPECT_FALSE(player->director().dozing());
    EXPECT_EQ(vetra->mood(), Mood::happy); // the wake shows the new mood at once
}

TEST_F(VetraMomentsTest, ScreensOffLongEnoughMeanSleep) {
    player->update(true, false, 1);
    for (auto [seconds, dozing] : {std::pair{119.0, false}, std::pair{120.0, true}}) {
        energy.screensOn = false;
        player->update(true, false, 1);
        EXPECT_FALSE(player->live());
        step(seconds);
        energy.screensOn = true;
        const int before = player->serial();
        player->update(true, false, 1);
        EXPECT_EQ(player->serial() > before, dozing) << seconds; // the wake plays on return
        step(5);
    }
}

TEST_F(VetraMomentsTest, CheerBurstsStarsAndCueObeysTheSameChecks) {
    VetraMoments::cue(Moment::cheer); // not live yet: nothing plays
    EXPECT_EQ(player->serial(), 0);
    player->update(true, false, 1);
    step(3);
    const auto stars = root->sublayers().size();
    VetraMoments::cue(Moment::cheer);
    EXPECT_EQ(root->sublayers().size(), stars + 4);
    step(10);

    ThemeController::shared().chooseMascot(MascotMode::professional);
    const int before = player->serial();
    player->event(MomentEvent::agentAsks);
    VetraMoments::cue(Moment::cheer);
    EXPECT_EQ(player->serial(), before);
    ThemeController::shared().chooseMascot(MascotMode::vetra);

    MascotMotion::overrideForTesting(false, false);
    player->event(MomentEvent::agentAsks);
    VetraMoments::cue(Moment::squash);
    EXPECT_EQ(player->serial(), before);
}

} // namespace
} // namespace vetra
