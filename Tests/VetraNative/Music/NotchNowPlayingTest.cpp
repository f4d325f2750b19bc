// The notch's read of what plays, over the app's one now-playing service and a scripted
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

// The service is made once per process, so one case follows the notch from before it is made
// to the fake music of off-screen runs, which stays for the rest of the process.
TEST(NotchNowPlaying, ReadsAndDrivesTheServiceOnceItIsMadeAndTheFakeStandsInFront) {
    ASSERT_FALSE(NowPlayingService::hasShared());
    // What the island was told: how often, and the last playing flag.
    auto told = std::make_shared<std::pair<int, bool>>(0, false);
    NotchNowPlaying::setIsland([told](bool isPlaying, const QImage&) { ++told->first, told->second = isPlaying; });
    EXPECT_FALSE(NotchNowPlaying::islandCard()) << "no card before the service";
    NotchNowPlaying::toggleLive();
    NotchNowPlaying::nextLive();
    NotchNowPlaying::seek(10);
    EXPECT_EQ(told->first, 0);

    // The service lives to the end of the process, as in the app; so do its players.
    static NotchPlayers* const held = new NotchPlayers;
    NotchPlayers& players = *held;
    const double now = MusicPeek::uptimeNow();
    players.list = {playing(QStringLiteral("Midnight City"), now)};
    NowPlayingService::Deps deps;
    deps.players = &players;
    deps.now = [now] { return now; };
    deps.onIsland = &NotchNowPlaying::showOnIsland;
    NowPlayingService::makeShared(std::move(deps));
    NowPlayingService::shared().start();
    ASSERT_TRUE(players.onChange);
    players.onChange(); // the player says what it plays

    const auto card = NotchNowPlaying::islandCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, QStringLiteral("Midnight City"));
    EXPECT_GT(told->first, 0);
    EXPECT_TRUE(told->second);

    // A new island learns at once what plays.
    auto toldAgain = std::make_shared<int>(0);
    NotchNowPlaying::setIsland([toldAgain](bool, const QImage&) { ++*toldAgain; });
    EXPECT_EQ(*toldAgain, 1);

    NotchNowPlaying::toggleLive();
    NotchNowPlaying::nextLive();
    NotchNowPlaying::seek(30);
    EXPECT_EQ(players.calls, (QStringList{"PlayPause", "Next", "SetPosition"}));

    // The sample track's controls reach no player.
    NotchNowPlaying::useFake(now);
    EXPECT_EQ(NotchNowPlaying::islandCard()->title, QStringLiteral("Sample Track"));
    NotchNowPlaying::toggleLive();
    NotchNowPlaying::seek(5);
    EXPECT_EQ(players.calls.size(), 3);
    NotchNowPlaying::setIsland({});
}
