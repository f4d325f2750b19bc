// How the run joins what plays to the app: the now-playing service starts with what it plays
// already told and asks the desktop's players once the first frame is out, the control bar's
// music button drives the playing desktop player, and the notch settings' media switches (and
// no other key) make it weigh its players again, until the watch is let go.
#include "VetraNative/Music/MusicWiring.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Support/FirstFrame.h"

#include "Support/EventLoop.h"
#include "Support/TestStore.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

// One desktop player and the calls the service sends it.
class WiredPlayers : public MediaPlayers {
public:
    void start() override { ++started; }
    QList<MprisState> players() const override { return list; }
    void call(const QString&, const MprisCall& c) override { calls << c.method; }
    QList<MprisState> list;
    QStringList calls;
    int started = 0;
};

MprisState playing(double now) {
    MprisState s;
    s.busName = QStringLiteral("org.mpris.MediaPlayer2.rhythmbox");
    s.desktopEntry = QStringLiteral("org.gnome.Rhythmbox3");
    s.status = QStringLiteral("Playing");
    s.metadata = {{"xesam:title", QStringLiteral("Midnight City")}, {"mpris:trackid", QStringLiteral("/t/1")}};
    s.at = now;
    s.canPlay = s.canPause = s.canGoNext = s.canGoPrevious = s.canSeek = true;
    return s;
}

struct MusicRig {
    test::ScopedTestStore store;
    WiredPlayers players;
    BarHooks bar;
    int updates = 0;
    std::unique_ptr<NowPlayingService> service;

    MusicRig() {
        const double now = MusicPeek::uptimeNow();
        players.list = {playing(now)};
        NowPlayingService::Deps deps = MusicWiring::nowPlaying();
        deps.players = &players;
        deps.now = [now] { return now; };
        service = std::make_unique<NowPlayingService>(std::move(deps));
        QObject::connect(service.get(), &NowPlayingService::updated, [this] { ++updates; });
    }
};

} // namespace

TEST(MusicWiring, StartsTheServiceOnceTheFirstFrameIsOutTellingWhatPlaysAndTheBarsButtonTogglesThePlayer) {
    FirstFrame::resetForTesting();
    MusicRig rig;
    Subscription filter = MusicWiring::start(*rig.service, &rig.bar);
    EXPECT_GE(rig.updates, 1) << "told at once, before any player speaks";
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.players.started, 0) << "the players were asked before the first frame";
    QWidget window;
    window.resize(40, 20);
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return rig.players.started == 1; }, 10000)) << "the players were never asked";
    EXPECT_TRUE(rig.service->started());
    ASSERT_TRUE(rig.players.onChange);
    rig.players.onChange();
    ASSERT_TRUE(rig.service->islandCard().has_value());
    emit rig.bar.musicToggleAsked();
    EXPECT_EQ(rig.players.calls, QStringList{QStringLiteral("PlayPause")});
}

TEST(MusicWiring, OnlyTheMediaSwitchesWeighThePlayersAgainUntilTheWatchGoes) {
    MusicRig rig;
    Subscription filter = MusicWiring::start(*rig.service, nullptr);
    struct Case {
        const char* key;
        bool weighs;
    };
    const Case cases[] = {{"musicFromApps", true},   {"musicFromBrowsers", true}, {"musicFromVideo", true},
                          {"musicTileShowsHidden", true}, {"theme", false},          {"musicVolume", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int before = rig.updates;
        VetraStore::shared().write(JSONObject{{QLatin1String(c.key), false}});
        EXPECT_EQ(rig.updates > before, c.weighs);
    }
    filter.cancel();
    const int before = rig.updates;
    VetraStore::shared().write(JSONObject{{QStringLiteral("musicFromApps"), true}});
    EXPECT_EQ(rig.updates, before) << "no switch is heard once the watch is let go";
}
