// The summary's music row over the app's sources and a real now-playing service: the row names
// the desktop player that plays, so it wears that app's icon.
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Summary/SummaryAppSources.h"
#include "VetraNative/Summary/SummaryService.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

// The desktop's players as the test sets them.
class SetPlayers : public MediaPlayers {
public:
    void start() override {}
    QList<MprisState> players() const override { return list; }
    void call(const QString&, const MprisCall&) override {}
    QList<MprisState> list;
};

MprisState player(const QString& busName, const QString& desktopEntry, const QString& status, double now) {
    MprisState s;
    s.busName = busName;
    s.desktopEntry = desktopEntry;
    s.status = status;
    s.metadata = {{"xesam:title", QStringLiteral("Midnight City")},
                  {"xesam:artist", QStringList{QStringLiteral("M83")}},
                  {"mpris:length", qlonglong(240'000'000)},
                  {"mpris:trackid", QStringLiteral("/t/1")}};
    s.at = now;
    s.canPlay = s.canPause = s.canGoNext = s.canSeek = true;
    return s;
}

} // namespace

TEST(SummaryMusic, TheMusicRowNamesTheDesktopPlayerThatPlays) {
    struct Case {
        const char* what;
        QString busName;
        QString desktopEntry;
        QString app;
    };
    const QList<Case> cases{
        {"a player naming its desktop entry", QStringLiteral("org.mpris.MediaPlayer2.rhythmbox"),
         QStringLiteral("org.gnome.Rhythmbox3"), QStringLiteral("org.gnome.Rhythmbox3")},
        {"an entry given as a file name", QStringLiteral("org.mpris.MediaPlayer2.spotify"),
         QStringLiteral("spotify.desktop"), QStringLiteral("spotify")},
        {"no entry: the bus name's app", QStringLiteral("org.mpris.MediaPlayer2.vlc.instance4242"), QString(),
         QStringLiteral("vlc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPlayers players;
        const double now = MusicPeek::uptimeNow();
        players.list = {player(c.busName, c.desktopEntry, QStringLiteral("Playing"), now)};
        NowPlayingService::Deps deps;
        deps.players = &players;
        deps.now = [now] { return now; };
        NowPlayingService playing(std::move(deps));
        playing.start();
        ASSERT_TRUE(players.onChange);
        players.onChange();

        test::TempDir dir;
        VetraStore store{dir.path()};
        TileContext ctx;
        ctx.setPanelOpen(true);
        SummaryService summary({summaryAppSources(ctx, nullptr, [] { return static_cast<PanelModel*>(nullptr); },
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  &playing, nullptr),
                                &store, &ctx});
        summary.start();
        const Summary::Board board = summary.board();
        const auto row = std::find_if(board.going.cbegin(), board.going.cend(),
                                      [](const Summary::Item& i) { return i.kind == Summary::Kind::music; });
        ASSERT_NE(row, board.going.cend()) << "what plays is on the board";
        EXPECT_EQ(row->title, QStringLiteral("Midnight City"));
        EXPECT_EQ(row->app, std::optional<QString>(c.app));
    }
}
