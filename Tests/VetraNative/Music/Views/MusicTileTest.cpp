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
#include "VetraCore/Music/MusicRules.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QFontMetrics>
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

namespace {

// What assistive technology reads of the body: each painted thing by name, with its role and
// whether it can be used or is on.
struct Read {
    QString name;
    QAccessible::Role role;
    bool enabled = true;
    bool checked = false;
    bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& r) {
    return out << r.name.toStdString() << " (role " << int(r.role) << (r.enabled ? "" : ", off") << (r.checked ? ", on" : "")
               << ")";
}

QList<Read> readOut(MusicBody* body) {
    QList<Read> out;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(body);
    if (!a) return out;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* c = a->child(i);
        if (!c || !c->isValid() || c->object()) continue; // the body's own child widgets
        out << Read{c->text(QAccessible::Name), c->role(), !c->state().disabled, bool(c->state().checked)};
    }
    return out;
}

QAccessibleInterface* childNamed(MusicBody* body, const QString& name) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(body);
    for (int i = 0; a && i < a->childCount(); ++i)
        if (QAccessibleInterface* c = a->child(i); c && c->text(QAccessible::Name) == name) return c;
    return nullptr;
}

// The tile in its card, shown off screen.
struct Shown {
    TileRig rig;
    MusicTile tile{rig.music.get(), rig.nowPlaying.get(), rig.pulse};
    std::unique_ptr<TileFrame> frame;
    MusicBody* body = nullptr;
    void show() {
        frame = std::make_unique<TileFrame>(tile, rig.ctx, 330, nullptr);
        frame->resize(360, 330);
        frame->show();
        vetra::test::turnTheLoop();
        body = frame->findChild<MusicBody*>();
    }
};

} // namespace

// Every control the poster paints is an element of its own to assistive technology, named as
// its help tip reads, off where the song cannot use it, and pressed as a click presses it.
TEST(MusicTile, EachPaintedControlIsReadByNameAndPressesAsAClickDoes) {
    using R = QAccessible::Role;
    Shown s;
    s.show();
    ASSERT_NE(s.body, nullptr);
    EXPECT_EQ(readOut(s.body), (QList<Read>{{"Up next and search", R::Button, true, false}, {"Search a song", R::Button}}));

    s.rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Artist - Song (Official Video)"),
                                           QStringLiteral("ArtistVEVO"), 200});
    vetra::test::turnTheLoop();
    const bool playing = s.rig.music->playing();
    const QString toggle = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    EXPECT_EQ(readOut(s.body), (QList<Read>{{"Show the video", R::Button},
                                            {"Play it on vinyl", R::Button},
                                            {"Up next and search", R::Button},
                                            {"Cover", R::Graphic},
                                            {"Song", R::StaticText},
                                            {"YouTube", R::Graphic},
                                            {"Artist", R::StaticText},
                                            {"Previous song", R::Button, false}, // one song in the queue
                                            {toggle, R::Button},
                                            {"Next song", R::Button, false},
                                            {"Position", R::Slider}}));
    // Each help tip reads as the element's name.
    for (const MusicBody::Painted& p : s.body->painted())
        if (!p.tip.isEmpty()) {
            EXPECT_EQ(p.tip, p.name);
        }

    // Pressed through assistive technology: the look turns to vinyl and its button says how back.
    QAccessibleInterface* vinyl = childNamed(s.body, QStringLiteral("Play it on vinyl"));
    ASSERT_NE(vinyl, nullptr);
    ASSERT_TRUE(vinyl->actionInterface());
    vinyl->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(s.rig.music->look(), MusicLook::vinyl);
    vetra::test::turnTheLoop();
    QAccessibleInterface* cover = childNamed(s.body, QStringLiteral("Show the cover"));
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->state().checked);
    EXPECT_TRUE(childNamed(s.body, QStringLiteral("Record")));
    EXPECT_FALSE(childNamed(s.body, QStringLiteral("Cover")));

    // A press on the play button goes to the song; a previous that is off does nothing.
    QAccessibleInterface* play = childNamed(s.body, toggle);
    ASSERT_NE(play, nullptr);
    const qsizetype before = s.rig.page->log.size();
    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(s.rig.music->playing(), !playing);
    vetra::test::turnTheLoop();
    EXPECT_TRUE(childNamed(s.body, playing ? QStringLiteral("Play") : QStringLiteral("Pause")));
    QAccessibleInterface* prev = childNamed(s.body, QStringLiteral("Previous song"));
    ASSERT_NE(prev, nullptr);
    EXPECT_TRUE(prev->actionInterface()->actionNames().isEmpty());
    prev->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(s.rig.music->current()->videoId, QStringLiteral("abcdefghijk"));
    EXPECT_GT(s.rig.page->log.size(), before);

    // The video's button: the video shows, the button is on and says how back; no look button.
    QAccessibleInterface* video = childNamed(s.body, QStringLiteral("Show the video"));
    ASSERT_NE(video, nullptr);
    video->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(s.tile.showsVideo());
    vetra::test::turnTheLoop();
    const QList<Read> withVideo = readOut(s.body);
    ASSERT_GE(withVideo.size(), 2);
    EXPECT_EQ(withVideo[1], (Read{"Show the cover", R::Button, true, true}));
    EXPECT_EQ(std::count_if(withVideo.begin(), withVideo.end(), [](const Read& r) { return r.name == "Show the cover"; }), 1);
    EXPECT_FALSE(childNamed(s.body, QStringLiteral("Play it on vinyl")));
    EXPECT_TRUE(childNamed(s.body, QStringLiteral("Previous song")));
    EXPECT_TRUE(childNamed(s.body, QStringLiteral("Position")));

    // The sheet's button opens the sheet.
    childNamed(s.body, QStringLiteral("Up next and search"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(s.tile.sheet());
    // The sheet covers the poster, whose controls are then neither read nor pressed.
    vetra::test::turnTheLoop();
    EXPECT_TRUE(readOut(s.body).isEmpty());
    EXPECT_FALSE(s.body->press(MusicBody::Hit::toggle));
}

// The progress line reads its place as "elapsed of length" (or that the length is not known
// yet), and steps ten seconds on or back within the song where the player seeks.
TEST(MusicTile, TheProgressLineReadsItsPlaceAndStepsTenSeconds) {
    struct Case {
        const char* what;
        bool canSeek;
        bool length;
        const char* value;
        QStringList actions;
    };
    const QStringList steps{QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    const Case cases[] = {
        {"a player that seeks", true, true, "1:04 of 4:00", steps},
        {"a player that cannot seek", false, true, "1:04 of 4:00", {}},
        {"a track of no known length", true, false, "1:04, length not known yet", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown s;
        s.rig.outside(QStringLiteral("Midnight City"), QStringLiteral("org.gnome.Rhythmbox3"), false,
                      c.canSeek ? QSet<QString>{} : QSet<QString>{QStringLiteral("seek")});
        if (!c.length) {
            s.rig.players.list[0].metadata.remove(QStringLiteral("mpris:length"));
            s.rig.players.tell();
        }
        s.show();
        QAccessibleInterface* line = childNamed(s.body, QStringLiteral("Position"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->role(), QAccessible::Slider);
        EXPECT_EQ(line->text(QAccessible::Value), QString::fromUtf8(c.value));
        ASSERT_TRUE(line->actionInterface());
        EXPECT_EQ(line->actionInterface()->actionNames(), c.actions);
        line->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        line->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        const QStringList seeks = s.rig.players.calls.filter(QStringLiteral("SetPosition"));
        EXPECT_EQ(seeks.size(), c.actions.isEmpty() ? 0 : 2);
    }
    // At the ends the steps stay within the song: ten on from 3:55 is the length, ten back
    // from 0:04 is the start.
    TileRig rig;
    MusicTile tile(rig.music.get(), rig.nowPlaying.get(), rig.pulse);
    rig.music->playSuggestion(Suggestion{QStringLiteral("abcdefghijk"), QStringLiteral("Ours"), QStringLiteral("Chan"), 200});
    TileFrame frame(tile, rig.ctx, 330, nullptr);
    frame.resize(360, 330);
    frame.show();
    vetra::test::turnTheLoop();
    auto* body = frame.findChild<MusicBody*>();
    ASSERT_NE(body, nullptr);
    const auto stepFrom = [&](double at, int direction) {
        rig.page->callbacks.state(PlayerReport{2, at, 200, QStringLiteral("Ours"), {}});
        rig.page->log.clear();
        EXPECT_TRUE(body->stepPosition(direction));
        return rig.page->log.filter(QStringLiteral("seek")).value(0);
    };
    rig.page->callbacks.ready();
    EXPECT_EQ(stepFrom(195, 1), QStringLiteral("seek 200"));
    EXPECT_EQ(stepFrom(4, -1), QStringLiteral("seek 0"));
    EXPECT_EQ(stepFrom(100, 1), QStringLiteral("seek 110"));
}

// The rows of the sheet as each list hands them in: the current recent song says "Playing" or
// "Paused" in place of its artist, the others the artist their title names, else the channel;
// only the highlighted result is washed; a result's length is its seconds as minutes.
TEST(MusicTile, TheSheetsRowsSayWhoPlaysWhichIsHighlightedAndHowLong) {
    struct Want {
        const char* title;
        const char* sub;
        bool current;
        bool highlighted;
        std::optional<QString> length;
        bool large;
    };
    struct Case {
        const char* what;
        std::function<void(TileRig&)> set;
        QList<Want> rows;
    };
    const Suggestion first{QStringLiteral("aaaaaaaaaaa"), QStringLiteral("Band - First Song"), QStringLiteral("BandVEVO"), 185};
    const Suggestion second{QStringLiteral("bbbbbbbbbbb"), QStringLiteral("Second Song"), QString(), std::nullopt};
    const Suggestion third{QStringLiteral("ccccccccccc"), QStringLiteral("Third Song"), QStringLiteral("Some Channel"), 61};
    const Case cases[] = {
        {"recent songs, the newest playing",
         [&](TileRig& r) {
             r.music->playSuggestion(second);
             r.music->playSuggestion(first);
             r.page->callbacks.ready();
             r.page->callbacks.state(PlayerReport{1, 3, 200, QString(), {}});
         },
         // The title names its artist, yet the current row says how it plays.
         {{"First Song", "Playing", true, false, std::nullopt, false},
          {"Second Song", "YouTube", false, false, std::nullopt, false}}},
        {"recent songs, the newest paused",
         [&](TileRig& r) {
             r.music->playSuggestion(second);
             r.music->playSuggestion(first);
             r.page->callbacks.ready();
             r.page->callbacks.state(PlayerReport{2, 3, 200, QString(), {}});
         },
         // The title names its artist, yet the current row says how it plays.
         {{"First Song", "Paused", true, false, std::nullopt, false},
          {"Second Song", "YouTube", false, false, std::nullopt, false}}},
        {"results with the second highlighted",
         [&](TileRig& r) {
             r.http.onText(QStringLiteral("https://www.youtube.com/results"), 200,
                           vetra::test::FakeVideoSite::resultsPage({first, second, third}));
             r.music->setQuery(QStringLiteral("song"));
             r.music->submitSearch();
             ASSERT_TRUE(vetra::test::waitFor([&] { return r.music->search() == MusicService::Search::ready; }));
             r.music->moveHighlight(1);
         },
         {{"First Song", "Band", false, false, QStringLiteral("3:05"), true},
          {"Second Song", "YouTube", false, true, std::nullopt, true},
          {"Third Song", "Some Channel", false, false, QStringLiteral("1:01"), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown s;
        c.set(s.rig);
        s.tile.setSheet(true);
        s.show();
        vetra::test::turnTheLoop();
        QList<SongRow*> rows;
        for (SongRow* row : s.frame->findChildren<SongRow*>())
            if (row->isVisible()) rows << row;
        std::sort(rows.begin(), rows.end(), [](SongRow* a, SongRow* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        ASSERT_EQ(rows.size(), c.rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const Want& w = c.rows[i];
            EXPECT_EQ(rows[i]->shownTitle(), QString::fromUtf8(w.title));
            EXPECT_EQ(rows[i]->shownSub(), QString::fromUtf8(w.sub));
            EXPECT_EQ(rows[i]->current(), w.current);
            EXPECT_EQ(rows[i]->highlighted(), w.highlighted);
            EXPECT_EQ(rows[i]->washToken(), w.highlighted ? QStringLiteral("wash-2") : QString());
            EXPECT_EQ(rows[i]->length(), w.length);
            EXPECT_EQ(rows[i]->large(), w.large);
        }
    }
}

// While a search runs the sheet shows four still placeholders under "Results", not song rows
// that would each ask for a picture.
TEST(MusicTile, ASearchUnderWayShowsFourPlaceholdersAndNoSongRows) {
    Shown s;
    // The site answers only after the rows are read; the test waits for that answer at its end.
    s.rig.http.delayMs = 3000;
    s.rig.music->setQuery(QStringLiteral("night drive"));
    s.rig.music->submitSearch();
    ASSERT_EQ(s.rig.music->search(), MusicService::Search::loading);
    s.show();
    vetra::test::turnTheLoop();
    EXPECT_TRUE(s.tile.sheet());
    int placeholders = 0;
    for (QWidget* w : s.frame->findChildren<QWidget*>(QStringLiteral("skeletonRow")))
        if (w->isVisible()) {
            ++placeholders;
            EXPECT_EQ(w->height(), 40);
        }
    EXPECT_EQ(placeholders, 4);
    EXPECT_TRUE(s.frame->findChildren<SongRow*>().isEmpty());
    EXPECT_TRUE(vetra::test::waitFor([&] { return s.rig.music->search() == MusicService::Search::ready; }, 20000));
}

// The sheet's notices are as tall as their words wrap, so a long one shows every line; the
// player's failure offers "Try again" with its arrow; the sheet's corners follow the skin.
TEST(MusicTile, TheSheetsNoticesShowEveryLineAndTryAgainCarriesItsArrow) {
    Shown s;
    s.rig.ctx.setSoundServer(false);
    s.tile.setSheet(true);
    s.show();
    vetra::test::turnTheLoop();
    const QString said = MusicWords::firstSong(false);
    QWidget* notice = nullptr;
    for (QWidget* w : s.frame->findChildren<QWidget*>())
        if (w->accessibleName() == said && w->isVisible()) notice = w;
    ASSERT_NE(notice, nullptr) << "no notice of the silent sound server";
    const QRect words = QFontMetrics(Theme::font(Theme::Face::text, 13, 400))
                            .boundingRect(QRect(0, 0, notice->width() - 12, 100000), Qt::AlignLeft | Qt::TextWordWrap, said);
    EXPECT_GE(words.height() / QFontMetrics(Theme::font(Theme::Face::text, 13, 400)).lineSpacing(), 3) << "a short notice";
    EXPECT_GE(notice->height(), words.height()) << "the notice is cut";

    s.rig.music->setYt(MusicService::Yt::offline);
    vetra::test::turnTheLoop();
    PindleButton* again = s.frame->findChild<PindleButton*>(QStringLiteral("tryAgain"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->iconName(), QStringLiteral("arrow.clockwise"));
    EXPECT_TRUE(SymbolIcons::has(again->iconName()));
}
