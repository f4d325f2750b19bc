#include "FakeMprisPlayer.h"

#include "Support/EventLoop.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Platform/MediaPlayers.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vetra;
using vetra::test::FakeMprisPlayer;
using vetra::test::waitFor;

namespace {

// The service over the private session bus, with a clock the test moves.
struct BusRig {
    double now = 100'000;
    QList<std::pair<bool, bool>> island; // (playing, has art) for each call
    std::unique_ptr<MprisPlayers> players =
        std::make_unique<MprisPlayers>(QDBusConnection::sessionBus(), [this] { return now; });
    BarHooks bar;
    std::unique_ptr<NowPlayingService> service;

    BusRig() {
        NowPlayingService::Deps deps;
        deps.players = players.get();
        deps.bar = &bar;
        deps.now = [this] { return now; };
        service = std::make_unique<NowPlayingService>(std::move(deps));
        QObject::connect(service.get(), &NowPlayingService::islandMusic,
                         [this](bool playing, const QImage& art) { island << std::pair(playing, !art.isNull()); });
        service->start();
    }
    QString title() const { return service->current() ? service->current()->title : QString(); }
};

} // namespace

TEST(NowPlayingBus, FollowsTrackChangesAndPublishesThem) {
    FakeMprisPlayer player(QStringLiteral("fakeone"), QStringLiteral("org.gnome.Rhythmbox3"));
    player.play(QStringLiteral("First"), QStringLiteral("Band"), 200, 3);
    ASSERT_TRUE(player.appear());
    BusRig rig;
    ASSERT_TRUE(waitFor([&] { return rig.title() == QLatin1String("First"); }));
    EXPECT_EQ(rig.service->current()->sourceName(), QStringLiteral("Rhythmbox"));
    EXPECT_EQ(rig.service->live(), MusicLive::Source::external);
    EXPECT_EQ(rig.bar.nowPlaying(), QStringLiteral("First"));
    EXPECT_TRUE(rig.bar.musicPlaying());
    ASSERT_FALSE(rig.island.isEmpty());
    EXPECT_TRUE(rig.island.last().first);
    player.play(QStringLiteral("Second"), QStringLiteral("Band"), 180, 0);
    ASSERT_TRUE(waitFor([&] { return rig.title() == QLatin1String("Second"); }));
    EXPECT_EQ(rig.service->islandCard()->title, QStringLiteral("Second"));
    player.setStatus(QStringLiteral("Paused"));
    ASSERT_TRUE(waitFor([&] { return rig.service->current() && !rig.service->current()->playing(); }));
    EXPECT_FALSE(rig.bar.musicPlaying());
    EXPECT_EQ(rig.bar.nowPlaying(), std::nullopt);
}

TEST(NowPlayingBus, ProjectsThePositionAndSeeksThePlayer) {
    FakeMprisPlayer player(QStringLiteral("fakeseek"));
    player.play(QStringLiteral("Long"), QStringLiteral("A"), 300, 10);
    ASSERT_TRUE(player.appear());
    BusRig rig;
    ASSERT_TRUE(waitFor([&] { return rig.title() == QLatin1String("Long"); }));
    // The position read with the track runs on from the moment it was read.
    const PlayClock clock = rig.service->islandCard()->clock;
    EXPECT_DOUBLE_EQ(clock.position(rig.now + 5000), 15);
    rig.now += 2000;
    rig.service->seek(42);
    EXPECT_DOUBLE_EQ(rig.service->current()->clock.position(rig.now), 42); // at once, before the player answers
    ASSERT_TRUE(waitFor([&] { return !player.calls.isEmpty(); }));
    EXPECT_EQ(player.calls.last(), QStringLiteral("SetPosition /fake/track/1 42000000"));
    rig.service->seek(1000); // past the end: held at the end
    ASSERT_TRUE(waitFor([&] { return player.calls.size() == 2; }));
    EXPECT_EQ(player.calls.last(), QStringLiteral("SetPosition /fake/track/1 300000000"));
    rig.now += 1000;
    player.seeked(120);
    ASSERT_TRUE(waitFor([&] { return rig.service->current()->clock.pos == 120; }));
    EXPECT_EQ(rig.service->current()->clock.at, rig.now);
}

TEST(NowPlayingBus, APlayerThatLeavesTakesItsTrackAlong) {
    auto player = std::make_unique<FakeMprisPlayer>(QStringLiteral("fakegone"));
    player->play(QStringLiteral("Here"), QStringLiteral("A"), 100, 0);
    ASSERT_TRUE(player->appear());
    BusRig rig;
    ASSERT_TRUE(waitFor([&] { return rig.title() == QLatin1String("Here"); }));
    player->vanish();
    ASSERT_TRUE(waitFor([&] { return !rig.service->current(); }));
    EXPECT_FALSE(rig.service->live());
    EXPECT_FALSE(rig.service->islandCard());
    EXPECT_EQ(rig.bar.nowPlaying(), std::nullopt);
    EXPECT_FALSE(rig.island.last().first);
    // Coming back under the same name, it is followed again.
    player->play(QStringLiteral("Back"), QStringLiteral("A"), 100, 0);
    ASSERT_TRUE(player->appear());
    ASSERT_TRUE(waitFor([&] { return rig.title() == QLatin1String("Back"); }));
}

TEST(NowPlayingBus, ControlsThePlayerCannotDoAreNotSent) {
    FakeMprisPlayer player(QStringLiteral("fakelimited"));
    player.can = {{"CanPlay", true}, {"CanPause", false}, {"CanGoNext", false}, {"CanGoPrevious", true}, {"CanSeek", false}};
    player.play(QStringLiteral("Radio"), QStringLiteral("A"), 0, 0);
    ASSERT_TRUE(player.appear());
    BusRig rig;
    ASSERT_TRUE(waitFor([&] { return rig.title() == QLatin1String("Radio"); }));
    const MusicCard card = *rig.service->islandCard();
    EXPECT_FALSE(card.canNext);
    EXPECT_FALSE(card.canSeek);
    EXPECT_TRUE(card.canToggle);
    rig.service->toggleLive(); // playing, and it cannot pause
    rig.service->nextLive();
    rig.service->seek(10);
    rig.service->send(MediaCommand::previous());
    ASSERT_TRUE(waitFor([&] { return !player.calls.isEmpty(); }));
    vetra::test::turnTheLoop();
    EXPECT_EQ(player.calls, QStringList{QStringLiteral("Previous")});
    // Once it can pause, the same press goes through as a toggle.
    player.setCan(QStringLiteral("CanPause"), true);
    ASSERT_TRUE(waitFor([&] { return rig.service->current()->controls.canToggle() && rig.service->current()->controls.commands->contains(2); }));
    rig.service->toggleLive();
    ASSERT_TRUE(waitFor([&] { return player.calls.size() == 2; }));
    EXPECT_EQ(player.calls.last(), QStringLiteral("PlayPause"));
}

TEST(NowPlayingBus, TwoPlayersThePlayingOneAndThenTheLatestWins) {
    FakeMprisPlayer first(QStringLiteral("fakefirst"));
    FakeMprisPlayer second(QStringLiteral("fakesecond"), QStringLiteral("firefox"));
    first.play(QStringLiteral("Song"), QStringLiteral("A"), 100, 0);
    second.play(QStringLiteral("Tab"), QStringLiteral("B"), 100, 0);
    second.status = QStringLiteral("Paused");
    ASSERT_TRUE(first.appear());
    ASSERT_TRUE(second.appear());
    BusRig rig;
    ASSERT_TRUE(waitFor([&] { return rig.service->players().size() == 2; }));
    EXPECT_EQ(rig.title(), QStringLiteral("Song"));
    rig.now += 1000;
    second.setStatus(QStringLiteral("Playing"));
    ASSERT_TRUE(waitFor([&] { return rig.title() == QLatin1String("Tab"); }));
    EXPECT_EQ(rig.service->current()->source->kind, MediaSource::Kind::browser);
    // Commands go to the player of the record they name.
    rig.service->send(MediaCommand::next());
    ASSERT_TRUE(waitFor([&] { return !second.calls.isEmpty(); }));
    EXPECT_TRUE(first.calls.isEmpty());
}
