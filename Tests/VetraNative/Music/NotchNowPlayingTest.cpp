// The notch's read of what plays, over a now-playing service and a scripted
// desktop player.
#include "VetraNative/Music/NowPlaying.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Platform/MediaPlayers.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vetra;

namespace {

// One desktop player handed in by the test, and the calls the service sends it.
class NotchPlayers : public MediaPlayers {
public:
    void start() override {}
    QList<MprisState> players() const override { return list; }
    void call(const QString&, const MprisCall& c) override { calls << c.method; }
    QList<MprisState> list;
    QStringList calls;
};

MprisState playing(const QString& title, double now) {
    MprisState s;
    s.busName = QStringLiteral("org.mpris.MediaPlayer2.rhythmbox");
    s.desktopEntry = QStringLiteral("org.gnome.Rhythmbox3");
    s.status = QStringLiteral("Playing");
    s.metadata = {{"xesam:title", title}, {"mpris:length", qlonglong(240'000'000)}, {"mpris:trackid", QStringLiteral("/t/1")}};
    s.at = now;
    s.canPlay = s.canPause = s.canGoNext = s.canGoPrevious = s.canSeek = true;
    return s;
}

} // namespace

// One case follows the notch from before the run's service is there to the fake music of
// off-screen runs, and back to the service once the fake goes.
TEST(NotchNowPlaying, ReadsAndDrivesTheServiceOnceItIsMadeAndTheFakeStandsInFront) {
    // What the island was told: how often, and the last playing flag.
    auto told = std::make_shared<std::pair<int, bool>>(0, false);
    QObject island;
    const auto tell = [told](bool isPlaying, const QImage&) { ++told->first, told->second = isPlaying; };
    EXPECT_FALSE(NotchNowPlaying::follow(nullptr, &island, tell)) << "nothing to follow before the service";
    EXPECT_FALSE(NotchNowPlaying::islandCard(nullptr)) << "no card before the service";
    NotchNowPlaying::toggleLive(nullptr);
    NotchNowPlaying::nextLive(nullptr);
    NotchNowPlaying::seek(nullptr, 10);
    EXPECT_EQ(told->first, 0);

    NotchPlayers players;
    const double now = MusicPeek::uptimeNow();
    players.list = {playing(QStringLiteral("Midnight City"), now)};
    NowPlayingService::Deps deps;
    deps.players = &players;
    deps.now = [now] { return now; };
    NowPlayingService service(std::move(deps));
    service.start();
    ASSERT_TRUE(NotchNowPlaying::follow(&service, &island, tell));
    EXPECT_EQ(told->first, 1) << "an island learns at once what plays";
    EXPECT_FALSE(told->second);
    ASSERT_TRUE(players.onChange);
    players.onChange(); // the player says what it plays

    const auto card = NotchNowPlaying::islandCard(&service);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, QStringLiteral("Midnight City"));
    EXPECT_GT(told->first, 0);
    EXPECT_TRUE(told->second);

    // A new island learns at once what plays; one that has gone hears nothing more.
    auto toldAgain = std::make_shared<int>(0);
    auto rebuilt = std::make_unique<QObject>();
    NotchNowPlaying::follow(&service, rebuilt.get(), [toldAgain](bool, const QImage&) { ++*toldAgain; });
    EXPECT_EQ(*toldAgain, 1);
    rebuilt.reset();
    players.onChange();
    EXPECT_EQ(*toldAgain, 1);

    NotchNowPlaying::toggleLive(&service);
    NotchNowPlaying::nextLive(&service);
    NotchNowPlaying::seek(&service, 30);
    EXPECT_EQ(players.calls, (QStringList{"PlayPause", "Next", "SetPosition"}));

    // The sample track's controls reach no player.
    NotchNowPlaying::useFake(now);
    EXPECT_EQ(NotchNowPlaying::islandCard(&service)->title, QStringLiteral("Sample Track"));
    const int toldBeforeFake = told->first;
    players.onChange();
    EXPECT_EQ(told->first, toldBeforeFake) << "the sample track keeps the island as it is";
    NotchNowPlaying::toggleLive(&service);
    NotchNowPlaying::seek(&service, 5);
    EXPECT_EQ(players.calls.size(), 3);
    NotchNowPlaying::dropFake();
    EXPECT_FALSE(NotchNowPlaying::fake());
    EXPECT_EQ(NotchNowPlaying::islandCard(&service)->title, QStringLiteral("Midnight City"));
}
