// The notch's start switches: which apply, and only off screen for the demo ones.
#include "VetraNative/Notch/NotchSwitches.h"

#include "VetraNative/Music/NowPlaying.h"

#include <gtest/gtest.h>
#include <QSet>

using namespace vetra;

namespace {

struct Outcome {
    QStringList calls;
    bool fakeMusic = false, moments = false, cycle = false;
};

Outcome apply(bool offscreen, bool open, const QSet<QString>& flags, std::optional<QString> screen) {
    Outcome run;
    NotchSwitches::Deps d;
    d.flag = [flags](const QString& name) { return flags.contains(name); };
    d.value = [screen](const QString& name) {
        return name == QLatin1String("VETRA_SCREEN") ? screen : std::nullopt;
    };
    d.offscreen = offscreen;
    d.startOpen = open;
    d.agentsScreen = [&run] { run.calls << QStringLiteral("agents"); };
    d.expand = [&run] { run.calls << QStringLiteral("expand"); };
    d.fakeMusic = [&run] { run.calls << QStringLiteral("music"); };
    NotchSwitches s(d);
    s.apply();
    s.apply(); // once only
    run.fakeMusic = s.fakeMusicOn();
    run.moments = s.momentsRunning();
    run.cycle = s.cycleRunning();
    return run;
}

} // namespace

TEST(NotchSwitches, TheDemoSwitchesWorkOnlyOffScreen) {
    const QSet<QString> all{"VETRA_FAKE_MUSIC", "VETRA_MOMENTS", "VETRA_CYCLE"};
    struct Case {
        const char* name;
        bool offscreen, open;
        QSet<QString> flags;
        std::optional<QString> screen;
        QStringList calls;
        bool music, moments, cycle;
    };
    const Case cases[] = {
        {"nothing set", false, false, {}, {}, {}, false, false, false},
        {"demo switches on screen", false, false, all, {}, {}, false, false, false},
        {"demo switches off screen", true, false, all, {}, {"music"}, true, true, true},
        {"only the cycle", true, false, {"VETRA_CYCLE"}, {}, {}, false, false, true},
        {"agents screen and open", false, true, {}, QStringLiteral("agents"), {"agents", "expand"}, false, false, false},
        {"another screen name", false, false, {}, QStringLiteral("Agents"), {}, false, false, false},
    };
    for (const Case& k : cases) {
        const Outcome r = apply(k.offscreen, k.open, k.flags, k.screen);
        EXPECT_EQ(r.calls, k.calls) << k.name;
        EXPECT_EQ(r.fakeMusic, k.music) << k.name;
        EXPECT_EQ(r.moments, k.moments) << k.name;
        EXPECT_EQ(r.cycle, k.cycle) << k.name;
    }
}

TEST(NotchSwitches, TheMomentsTakeTurnsEveryTwoSeconds) {
    struct Case {
        double ms;
        Moment moment;
    };
    const Case cases[] = {
        {0, Moment::blink},         {1999, Moment::blink},  {2000, Moment::glance}, {4000, Moment::wave},
        {6000, Moment::cheer},      {8000, Moment::alert},  {10000, Moment::squash}, {12000, Moment::doze},
        {14999, Moment::wake},      {16000, Moment::blink}, {1765000006000, Moment::cheer},
    };
    for (const Case& k : cases) EXPECT_EQ(NotchSwitches::momentAt(k.ms), k.moment) << k.ms;
}

TEST(NotchSwitches, TheSampleTrackPlaysFromItsStart) {
    const MusicCard card = NotchNowPlaying::fakeCard(5000);
    EXPECT_TRUE(card.playing);
    EXPECT_FALSE(card.title.isEmpty());
    EXPECT_DOUBLE_EQ(card.clock.progress(5000), 0);
    EXPECT_GT(card.clock.progress(15000), 0);
    EXPECT_FALSE(NotchNowPlaying::fake());
    EXPECT_FALSE(NotchNowPlaying::islandCard(nullptr)) << "no card without the fake";
    NotchNowPlaying::useFake(5000);
    EXPECT_EQ(NotchNowPlaying::islandCard(nullptr)->title, card.title);
    NotchNowPlaying::dropFake();
    EXPECT_FALSE(NotchNowPlaying::islandCard(nullptr)) << "no card once the fake goes";
}
