#include "VetraCore/Music/MprisRead.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

MprisState mprisSample() {
    MprisState s;
    s.busName = QStringLiteral("org.mpris.MediaPlayer2.rhythmbox");
    s.desktopEntry = QStringLiteral("org.gnome.Rhythmbox3");
    s.status = QStringLiteral("Playing");
    s.metadata = {{QStringLiteral("xesam:title"), QStringLiteral("Song")},
                  {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("A"), QStringLiteral("B")}},
                  {QStringLiteral("xesam:album"), QStringLiteral("Album")},
                  {QStringLiteral("mpris:length"), qlonglong(215'500'000)},
                  {QStringLiteral("mpris:trackid"), QStringLiteral("/org/gnome/Rhythmbox3/Track/7")},
                  {QStringLiteral("mpris:artUrl"), QStringLiteral("file:///tmp/cover.png")}};
    s.positionUs = 12'500'000;
    s.at = 4000;
    s.canPlay = s.canPause = s.canGoNext = s.canGoPrevious = s.canSeek = true;
    return s;
}

} // namespace

TEST(MprisRead, BuildsTheRecordOfAPlayingTrack) {
    const auto np = NowPlayingParse::mpris(mprisSample());
    ASSERT_TRUE(np);
    EXPECT_EQ(np->player, QStringLiteral("org.mpris.MediaPlayer2.rhythmbox"));
    EXPECT_EQ(np->title, QStringLiteral("Song"));
    EXPECT_EQ(np->artist, QStringLiteral("A, B"));
    EXPECT_EQ(np->trackId, QStringLiteral("/org/gnome/Rhythmbox3/Track/7"));
    EXPECT_EQ(np->artworkURL, QStringLiteral("file:///tmp/cover.png"));
    EXPECT_EQ(np->clock, (PlayClock{12.5, 4000, 215.5, true}));
    EXPECT_EQ(np->sourceName(), QStringLiteral("Rhythmbox"));
    EXPECT_EQ(np->controls.commands, (QSet<int>{0, 1, 2, 4, 5, 24}));
}

TEST(MprisRead, StateEdgeCases) {
    struct Case {
        const char* what;
        std::function<void(MprisState&)> change;
        std::function<void(const std::optional<NowPlaying>&)> check;
    };
    const Case cases[] = {
        {"stopped", [](MprisState& s) { s.status = QStringLiteral("Stopped"); },
         [](const auto& np) { EXPECT_FALSE(np); }},
        {"no status", [](MprisState& s) { s.status.clear(); }, [](const auto& np) { EXPECT_FALSE(np); }},
        {"paused", [](MprisState& s) { s.status = QStringLiteral("Paused"); },
         [](const auto& np) { ASSERT_TRUE(np); EXPECT_FALSE(np->playing()); }},
        {"no title: file name of the url",
         [](MprisState& s) {
             s.metadata.remove(QStringLiteral("xesam:title"));
             s.metadata[QStringLiteral("xesam:url")] = QStringLiteral("file:///music/tone%20one.ogg");
         },
         [](const auto& np) { ASSERT_TRUE(np); EXPECT_EQ(np->title, QStringLiteral("tone one.ogg")); }},
        {"no title at all", [](MprisState& s) { s.metadata.remove(QStringLiteral("xesam:title")); },
         [](const auto& np) { EXPECT_FALSE(np); }},
        {"no track path: title and artist",
         [](MprisState& s) { s.metadata[QStringLiteral("mpris:trackid")] = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"); },
         [](const auto& np) { ASSERT_TRUE(np); EXPECT_EQ(np->trackId, QStringLiteral("Song|A, B")); }},
        {"length as text and no length",
         [](MprisState& s) { s.metadata[QStringLiteral("mpris:length")] = QStringLiteral(" 3000000,5 "); },
         [](const auto& np) { ASSERT_TRUE(np); EXPECT_DOUBLE_EQ(np->clock.dur, 3.0000005); }},
        {"rate zero does not run the clock", [](MprisState& s) { s.rate = 0; },
         [](const auto& np) { ASSERT_TRUE(np); EXPECT_FALSE(np->clock.playing); }},
        {"uncontrollable player takes nothing", [](MprisState& s) { s.canControl = false; },
         [](const auto& np) { ASSERT_TRUE(np); EXPECT_FALSE(np->controls.canToggle()); EXPECT_FALSE(np->canSeek()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MprisState s = mprisSample();
        c.change(s);
        c.check(NowPlayingParse::mpris(s));
    }
}

TEST(MprisRead, NumbersFromValuesAndText) {
    EXPECT_EQ(NowPlayingParse::number(QVariant(qlonglong(7))), 7.0);
    EXPECT_EQ(NowPlayingParse::number(QVariant(QStringLiteral("\t1,5 "))), 1.5);
    EXPECT_EQ(NowPlayingParse::number(QVariant(QStringLiteral("3 min"))), std::nullopt);
    EXPECT_EQ(NowPlayingParse::number(QVariant(QStringList{})), std::nullopt);
    EXPECT_EQ(NowPlayingParse::number(QVariant()), std::nullopt);
}

TEST(MprisRead, CommandsBecomeTheCallsThePlayerTakes) {
    NowPlaying np = *NowPlayingParse::mpris(mprisSample());
    using C = MediaCommand;
    EXPECT_EQ(MprisCommands::call(C::toggle(), np, 0), (MprisCall{QStringLiteral("PlayPause"), {}, 0}));
    EXPECT_EQ(MprisCommands::call(C::next(), np, 0)->method, QStringLiteral("Next"));
    EXPECT_EQ(MprisCommands::call(C::previous(), np, 0)->method, QStringLiteral("Previous"));
    // A seek goes to the track's path; a target past the end is held at the end (the player
    // would ignore it) and one before the start at 0.
    EXPECT_EQ(MprisCommands::call(C::seek(61.2345678), np, 0),
              (MprisCall{QStringLiteral("SetPosition"), np.trackId, 61'234'568}));
    EXPECT_EQ(MprisCommands::call(C::seek(500), np, 0)->micros, 215'500'000);
    EXPECT_EQ(MprisCommands::call(C::seek(-5), np, 0)->micros, 0);
    // Without a track path the seek is relative to where the clock stands.
    np.trackId = QStringLiteral("Song|A, B");
    EXPECT_EQ(MprisCommands::call(C::seek(20), np, 6000), (MprisCall{QStringLiteral("Seek"), {}, 5'500'000}));
    // A player that can only pause gets Pause while playing and nothing while paused.
    np.controls = MediaControls{QSet<int>{1}};
    EXPECT_EQ(MprisCommands::call(C::toggle(), np, 0)->method, QStringLiteral("Pause"));
    np.clock.playing = false;
    EXPECT_FALSE(MprisCommands::call(C::toggle(), np, 0));
    EXPECT_FALSE(MprisCommands::call(C::next(), np, 0));
    EXPECT_FALSE(MprisCommands::call(C::seek(3), np, 0));
}
