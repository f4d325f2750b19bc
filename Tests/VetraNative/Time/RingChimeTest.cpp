#include "VetraCore/Time/RingChime.h"
#include "VetraNative/Platform/EventSound.h"
#include "VetraNative/Time/RingChimePlayer.h"

#include "Support/EventLoop.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

using namespace vetra;

namespace {

struct Played {
    QList<qint64> at; // ms since the chime started
    int stops = 0;
    QElapsedTimer clock;
};

class FakeSound : public EventSound {
public:
    explicit FakeSound(Played& p) : p_(p) {}
    bool play(const QString& id, double volumeDb) override {
        EXPECT_EQ(id, "complete");
        EXPECT_LT(volumeDb, 0);
        p_.at << p_.clock.elapsed();
        return true;
    }
    void stop() override { ++p_.stops; }

private:
    Played& p_;
};

RingChimePlayer::Deps fakeDeps(Played& played, bool silent = false) {
    RingChimePlayer::Deps d;
    d.sound = [&played] { return std::make_unique<FakeSound>(played); };
    d.silent = [silent] { return silent; };
    return d;
}

} // namespace

TEST(ChimePlan, FiveStrikesOverTenSeconds) {
    EXPECT_EQ(ChimePlan::strikes(), (QList<double>{0, 2000, 4000, 6000, 8000}));
    ChimePlan plan;
    EXPECT_FALSE(plan.playing(0));
    plan.start(1000);
    EXPECT_TRUE(plan.playing(10999));
    EXPECT_FALSE(plan.playing(11000));
}

TEST(RingChimePlayer, StrikesTwoSecondsApartAndStopCutsThem) {
    Played played;
    RingChimePlayer player(fakeDeps(played));
    played.clock.start();
    player.start();
    ASSERT_TRUE(test::waitFor([&] { return played.at.size() == 2; }, 6000));
    player.stop();
    EXPECT_EQ(player.pendingStrikes(), 0);
    EXPECT_FALSE(player.plan().until);
    QElapsedTimer wait;
    wait.start();
    test::waitFor([&] { return wait.elapsed() > 2500; }, 4000);
    EXPECT_EQ(played.at.size(), 2) << "no strike after stop";

    // A second start replaces the first chime from its first strike.
    played.at.clear();
    player.start();
    player.start();
    EXPECT_EQ(player.pendingStrikes(), 5);
}

TEST(RingChimePlayer, SilentPlaysNothing) {
    Played played;
    RingChimePlayer player(fakeDeps(played, true));
    player.start();
    EXPECT_EQ(player.pendingStrikes(), 0);
    EXPECT_FALSE(player.plan().until);
}

// Unless told otherwise, a still-picture run (its folder named, even empty) chimes nowhere,
// as off-screen and no-notify runs do; an ordinary run strikes the whole plan.
TEST(RingChimePlayer, ARenderRunIsSilent) {
    struct Case {
        const char* name;
        std::optional<QByteArray> render;
        qsizetype strikes;
    };
    const Case cases[] = {{"ordinary run", std::nullopt, 5},
                          {"render run", QByteArray("/tmp/stills"), 0},
                          {"render run, empty folder", QByteArray(""), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv render("VETRA_RENDER", c.render);
        test::ScopedEnv offscreen("VETRA_OFFSCREEN", std::nullopt);
        test::ScopedEnv headless("VETRA_HEADLESS", std::nullopt);
        test::ScopedEnv quiet("VETRA_NO_NOTIFY", std::nullopt);
        Env::resetForTesting();
        Played played;
        RingChimePlayer::Deps d = fakeDeps(played);
        d.silent = nullptr; // the player's own rule
        RingChimePlayer player(std::move(d));
        player.start();
        EXPECT_EQ(player.pendingStrikes(), c.strikes);
        player.stop();
    }
    Env::resetForTesting();
}
