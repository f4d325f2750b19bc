#include "VetraNative/Music/Views/MusicTile.h"

#include "../../../VetraCore/Connections/FakeHTTP.h"
#include "../MusicTileRig.h"
#include "Support/EventLoop.h"
#include "Support/FakeVideoSite.h"
#include "Support/TempDir.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/AlsoPlaying.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Platform/MediaPlayers.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::TileRig;

namespace {

QImage shot(TileRig& rig, MusicTile& tile, ThemeName scheme, const char* name) {
    ThemeController::shared().choose(scheme == ThemeName::dark ? ThemePref::dark : ThemePref::light);
    TileFrame frame(tile, rig.ctx, 330, nullptr);
    frame.resize(360, 330);
    frame.show();
    vetra::test::turnTheLoop();
    QImage image(QSize(360, 330) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::ns(QStringLiteral("surface"), scheme));
    frame.render(&image, {}, {}, QWidget::DrawChildren);
    // Set VETRA_MUSIC_SHOTS to a folder to look at the pictures.
    if (const QByteArray folder = qgetenv("VETRA_MUSIC_SHOTS"); !folder.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
    return image;
}

} // namespace

TEST(MusicTile, ShowsTheOutsideTrackAndDrivesItsPlayer) {
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.outside(QStringLiteral("Midnight City"), QStringLiteral("org.gnome.Rhythmbox3"), true);
    const auto song = tile.song();
    ASSERT_TRUE(song);
    EXPECT_EQ(song->title, QStringLiteral("Midnight City"));
    EXPECT_EQ(song->artist, QStringLiteral("The Band \u00B7 Record"));
    EXPECT_EQ(tile.art().first, QStringLiteral("org.mpris.MediaPlayer2.org.gnome.Rhythmbox3-/t/1"));
    song->toggle();
    song->next();
    song->seek(30);
    EXPECT_EQ(rig.players.calls, (QStringList{"org.mpris.MediaPlayer2.org.gnome.Rhythmbox3 PlayPause",
                                              "org.mpris.MediaPlayer2.org.gnome.Rhythmbox3 Next",
                                              "org.mpris.MediaPlayer2.org.gnome.Rhythmbox3 SetPosition"}));
    shot(rig, tile, ThemeName::light, "music-outside-light.png");
    shot(rig, tile, ThemeName::dark, "music-outside-dark.png");
}

TEST(MusicTile, ControlsAPlayerLacksAreOffAndAHiddenBrowserSaysWhereItPlays) {
    TileRig rig;
    rig.store.write({{QStringLiteral("musicFromBrowsers"), false}});
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.outside(QStringLiteral("A tab"), QStringLiteral("firefox"), true, {"next", "previous", "seek"});
    const auto song = tile.song();
    ASSERT_TRUE(song);
    EXPECT_TRUE(song->prevOff);
    EXPECT_TRUE(song->nextOff);
    EXPECT_FALSE(song->off);
    EXPECT_FALSE(song->seek);
}

TEST(MusicTile, RestsWhenNothingPlaysAndTheAppsSongWinsWhilePlaying) {
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    EXPECT_FALSE(tile.song());
    EXPECT_EQ(tile.art().first, QStringLiteral("none"));
    shot(rig, tile, ThemeName::light, "music-resting-light.png");
    shot(rig, tile, ThemeName::dark, "music-resting-dark.png");
    rig.outside(QStringLiteral("Elsewhere"), QStringLiteral("spotify"), false);
    rig.now += 1000;
    rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Artist - Song (Official Video)"),
                                         QStringLiteral("ArtistVEVO"), 200});
    EXPECT_EQ(rig.nowPlaying->live(), MusicLive::Source::youtube);
    ASSERT_TRUE(tile.song());
    EXPECT_EQ(tile.song()->title, QStringLiteral("Song"));
    EXPECT_EQ(tile.song()->artist, QStringLiteral("Artist"));
    EXPECT_FALSE(tile.external());
    EXPECT_TRUE(rig.page->log.contains(QStringLiteral("mount")));
    EXPECT_EQ(tile.song()->nextOff, true); // one song and no suggestions
}

TEST(MusicTile, SheetOpensForSearchAndEscapeStepsBack) {
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("First Song"), QStringLiteral("Chan"), 200});
    rig.music->playSuggestion(Suggestion{QStringLiteral("bbbbbbbbbbb"), QStringLiteral("Second Song"), QStringLiteral("Chan"), 180});
    tile.setSheet(true);
    shot(rig, tile, ThemeName::light, "music-sheet-light.png");
    shot(rig, tile, ThemeName::dark, "music-sheet-dark.png");
    rig.music->setQuery(QStringLiteral("night"));
    EXPECT_TRUE(tile.escape(rig.ctx)); // ends the search, keeps the sheet
    EXPECT_TRUE(rig.music->query().isEmpty());
    EXPECT_TRUE(tile.sheet());
    EXPECT_TRUE(tile.escape(rig.ctx));
    EXPECT_FALSE(tile.sheet());
    EXPECT_FALSE(tile.escape(rig.ctx));
}

TEST(MusicTile, TheSheetCarriesAnotherPlayersTrackWithItsOwnToggle) {
    struct Case {
        bool playing;
        QSet<QString> cannot;
        const char* label;
        bool enabled;
    };
    const Case cases[] = {
        {true, {}, "Pause Rhythmbox", true},
        {false, {}, "Play Rhythmbox", true},
        {true, {"play", "pause"}, "Pause Rhythmbox", false},
    };
    for (const Case& c : cases) {
        TileRig rig;
        MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
        rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Our Song"), QStringLiteral("Chan"), 200});
        rig.outside(QStringLiteral("Their Song"), QStringLiteral("org.gnome.Rhythmbox3"), c.playing, c.cannot);
        ASSERT_FALSE(tile.external()); // the app's own song is the tile's
        tile.setSheet(true);
        TileFrame frame(tile, rig.ctx, 330, nullptr);
        frame.resize(360, 330);
        frame.show();
        vetra::test::turnTheLoop();
        auto* card = frame.findChild<AlsoPlaying*>();
        ASSERT_TRUE(card) << c.label;
        EXPECT_EQ(card->toggle()->toolTip(), QString::fromLatin1(c.label));
        EXPECT_EQ(card->toggle()->isEnabled(), c.enabled);
        card->toggle()->click();
        EXPECT_EQ(rig.players.calls.size(), c.enabled ? 1 : 0) << c.label;
    }
    // While the tile itself shows that player, the sheet does not repeat it.
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.outside(QStringLiteral("Their Song"), QStringLiteral("org.gnome.Rhythmbox3"), true);
    tile.setSheet(true);
    TileFrame frame(tile, rig.ctx, 330, nullptr);
    frame.resize(360, 330);
    frame.show();
    vetra::test::turnTheLoop();
    EXPECT_FALSE(frame.findChild<AlsoPlaying*>());
}

TEST(MusicTile, SheetWithAnotherPlayerLooksRight) {
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Artist - Our Song"), QStringLiteral("Chan"), 200});
    rig.outside(QStringLiteral("A Very Long Track Title That Keeps Going On"), QStringLiteral("firefox"), true);
    tile.setSheet(true);
    for (ThemeName scheme : {ThemeName::light, ThemeName::dark}) {
        const QImage image = shot(rig, tile, scheme, scheme == ThemeName::dark ? "music-also-dark.png" : "music-also-light.png");
        EXPECT_FALSE(image.isNull());
    }
}

TEST(LiveMusicHost, NeverLeavesTwoPlayersPlaying) {
    TileRig rig;
    LiveMusicHost host(*rig.nowPlaying, *rig.music);
    rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Ours"), QStringLiteral("Chan"), 200});
    rig.page->callbacks.ready();
    rig.page->callbacks.state(PlayerReport{1, 0, 200, QStringLiteral("Ours"), {}});
    rig.outside(QStringLiteral("Theirs"), QStringLiteral("spotify"), true);
    EXPECT_TRUE(host.isPlaying());
    host.pause();
    EXPECT_EQ(rig.players.calls, QStringList{QStringLiteral("org.mpris.MediaPlayer2.spotify PlayPause")});
    EXPECT_FALSE(rig.music->playing());
    // Resuming with the outside player live and playing does nothing.
    rig.players.calls.clear();
    rig.now += 1000;
    rig.outside(QStringLiteral("Theirs"), QStringLiteral("spotify"), true);
    ASSERT_EQ(rig.nowPlaying->live(), MusicLive::Source::external);
    host.resume();
    EXPECT_TRUE(rig.players.calls.isEmpty());
    EXPECT_FALSE(rig.music->playing());
    // A video for the assistant pauses the outside player and plays in ours.
    EXPECT_EQ(host.playVideo(QStringLiteral("bbbbbbbbbbb"), QStringLiteral("night drive")), QStringLiteral("night drive"));
    EXPECT_EQ(rig.players.calls, QStringList{QStringLiteral("org.mpris.MediaPlayer2.spotify PlayPause")});
    EXPECT_EQ(rig.music->current()->videoId, QStringLiteral("bbbbbbbbbbb"));
    EXPECT_TRUE(rig.music->playing());
}

TEST(LiveMusicHost, ResolvesARequestOnTheVideoSite) {
    TileRig rig;
    LiveMusicHost host(*rig.nowPlaying, *rig.music);
    rig.http.onText(QStringLiteral("https://www.youtube.com/results"), 200,
                    vetra::test::FakeVideoSite::resultsPage({Suggestion{QStringLiteral("ccccccccccc"), QStringLiteral("Found"), QStringLiteral("C"), 100}}));
    const auto got = vetra::test::run(host.resolve(QStringLiteral("the one about the night")));
    ASSERT_TRUE(got.value);
    EXPECT_EQ(*got.value, QStringLiteral("ccccccccccc"));
}

TEST(MusicTile, TheVideoTakesThePostersPlaceOnlyForTheAppsOwnSong) {
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.music->setVideo(true);
    EXPECT_FALSE(tile.showsVideo()); // nothing to show yet
    rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Ours"), QStringLiteral("Chan"), 200});
    EXPECT_TRUE(tile.showsVideo());
    TileFrame frame(tile, rig.ctx, 330, nullptr);
    frame.resize(360, 330);
    frame.show();
    vetra::test::turnTheLoop();
    auto* body = frame.findChild<MusicBody*>();
    auto* backdrop = frame.findChild<PosterBackdrop*>();
    ASSERT_TRUE(body && backdrop);
    EXPECT_EQ(backdrop->config().look, PosterStage::Look::ground);
    ASSERT_TRUE(body->videoFrame());
    EXPECT_EQ(body->videoFrame()->shown(), 0u); // off screen nothing is lent
    // The bar: the sheet's button, then the video's (lit); no look button.
    const QPointF bar(body->width() - 15 - 36, 15);
    EXPECT_EQ(body->hitAt(bar), MusicBody::Hit::video);
    EXPECT_EQ(body->hitAt(bar - QPointF(36, 0)), MusicBody::Hit::none);
    shot(rig, tile, ThemeName::dark, "music-video-dark.png");
    // Another player's track wins the tile: its poster comes back, the video button goes.
    rig.outside(QStringLiteral("Theirs"), QStringLiteral("spotify"), true);
    rig.music->pause();
    rig.now += 1000;
    rig.outside(QStringLiteral("Theirs"), QStringLiteral("spotify"), true);
    ASSERT_TRUE(tile.external());
    EXPECT_FALSE(tile.showsVideo());
    vetra::test::turnTheLoop();
    EXPECT_FALSE(body->videoFrame());
    EXPECT_EQ(backdrop->config().look, PosterStage::Look::cover);
    EXPECT_EQ(body->hitAt(bar), MusicBody::Hit::look);
}

// The tile's poster and its body's beat run on the pulse the tile is given: it breathes while
// a song plays where it shows, and rests once the tile is hidden.
TEST(MusicTile, ItsPosterBeatsWithThePulseItIsGiven) {
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.ctx.setPanelOpen(true);
    rig.outside(QStringLiteral("Theirs"), QStringLiteral("spotify"), true);
    TileFrame frame(tile, rig.ctx, 330, nullptr);
    frame.resize(360, 330);
    frame.show();
    vetra::test::turnTheLoop();
    auto* backdrop = frame.findChild<PosterBackdrop*>();
    auto* body = frame.findChild<MusicBody*>();
    ASSERT_TRUE(body && backdrop);
    EXPECT_EQ(&backdrop->stage()->pulse(), &rig.pulse);
    ASSERT_TRUE(body->live());
    EXPECT_EQ(rig.pulse.mode(), MusicPulse::Mode::breath);
    frame.hide();
    EXPECT_EQ(rig.pulse.mode(), MusicPulse::Mode::rest);
}
