#include "VetraCore/Music/NowPlayingRecord.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

NowPlaying recordAt(double at, bool playing, std::optional<MediaSource> source = std::nullopt, QString title = "T") {
    NowPlaying np;
    np.player = QStringLiteral("org.mpris.MediaPlayer2.p");
    np.title = title;
    np.trackId = title;
    np.clock = PlayClock{0, at, 200, playing};
    np.source = std::move(source);
    return np;
}

} // namespace

TEST(NowPlayingRecord, ResolvesSourcesFromDesktopEntriesAndBusNames) {
    struct Case {
        const char* entry;
        const char* bus;
        const char* id;
        std::optional<QString> name;
        MediaSource::Kind kind;
    };
    using K = MediaSource::Kind;
    const Case cases[] = {
        {"firefox", "org.mpris.MediaPlayer2.firefox.instance_1_43", "firefox", QStringLiteral("Firefox"), K::browser},
        {"", "org.mpris.MediaPlayer2.chromium.instance12345", "chromium", QStringLiteral("Chromium"), K::browser},
        {"org.gnome.Rhythmbox3.desktop", "org.mpris.MediaPlayer2.rhythmbox", "org.gnome.Rhythmbox3", QStringLiteral("Rhythmbox"), K::music},
        {"vlc", "org.mpris.MediaPlayer2.vlc", "vlc", QStringLiteral("VLC"), K::video},
        {"org.gnome.Podcasts", "org.mpris.MediaPlayer2.Podcasts", "org.gnome.Podcasts", QStringLiteral("Podcasts"), K::podcast},
        // The table matches case exactly; an app it does not know has no name and kind other.
        {"Firefox", "org.mpris.MediaPlayer2.x", "Firefox", std::nullopt, K::other},
        {"", "org.mpris.MediaPlayer2.somePlayer.INSTANCE9", "somePlayer", std::nullopt, K::other},
        {"", "", "", std::nullopt, K::other},
    };
    for (const Case& c : cases) {
        const MediaSource s = MediaSources::resolve(QString::fromUtf8(c.entry), QString::fromUtf8(c.bus));
        EXPECT_EQ(s.desktopId, QString::fromUtf8(c.id)) << c.bus;
        EXPECT_EQ(s.name, c.name) << c.bus;
        EXPECT_EQ(s.kind, c.kind) << c.bus;
    }
}

TEST(NowPlayingRecord, KindsGiveGroupsAndSymbols) {
    using K = MediaSource::Kind;
    const std::tuple<K, MediaGroup, const char*> cases[] = {
        {K::music, MediaGroup::musicApp, "music.note"},     {K::browser, MediaGroup::browser, "globe"},
        {K::podcast, MediaGroup::video, "antenna.radiowaves.left.and.right"},
        {K::audiobook, MediaGroup::video, "book.fill"},     {K::video, MediaGroup::video, "play.rectangle.fill"},
        {K::other, MediaGroup::musicApp, "music.note"},
    };
    for (const auto& [kind, group, symbol] : cases) {
        const MediaSource s{QStringLiteral("x"), std::nullopt, kind};
        EXPECT_EQ(s.group(), group);
        EXPECT_EQ(s.symbol(), QString::fromUtf8(symbol));
    }
    const NowPlaying unknown = recordAt(0, true, MediaSources::resolve(QStringLiteral("nothing.we.know"), {}));
    EXPECT_EQ(unknown.sourceName(), QStringLiteral("Now playing"));
    EXPECT_EQ(unknown.group(), MediaGroup::musicApp);
}

TEST(NowPlayingRecord, ControlsTable) {
    struct Case {
        std::optional<QSet<int>> commands;
        bool toggle;
        std::optional<int> next, previous;
        bool seek;
        std::optional<int> whilePlaying, whilePaused;
    };
    const Case cases[] = {
        {std::nullopt, true, 4, 5, true, 2, 2},
        {QSet<int>{}, false, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
        {QSet<int>{17}, false, 17, std::nullopt, false, std::nullopt, std::nullopt},
        {QSet<int>{18, 24}, false, std::nullopt, 18, true, std::nullopt, std::nullopt},
        {QSet<int>{0, 1}, true, std::nullopt, std::nullopt, false, 1, 0},
        {QSet<int>{0}, true, std::nullopt, std::nullopt, false, std::nullopt, 0},
        {QSet<int>{2}, true, std::nullopt, std::nullopt, false, 2, 2},
        {QSet<int>{4, 17, 5, 18}, false, 4, 5, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const MediaControls m{c.commands};
        EXPECT_EQ(m.canToggle(), c.toggle);
        EXPECT_EQ(m.next(), c.next);
        EXPECT_EQ(m.previous(), c.previous);
        EXPECT_EQ(m.canSeek(), c.seek);
        EXPECT_EQ(m.toggle(true), c.whilePlaying);
        EXPECT_EQ(m.toggle(false), c.whilePaused);
    }
}

TEST(NowPlayingRecord, BylineAndSeekNeedWhatTheyShow) {
    NowPlaying np = recordAt(0, true);
    np.album = QStringLiteral("Blue");
    EXPECT_EQ(np.byline(), QStringLiteral("Blue"));
    np.artist = QStringLiteral("A");
    np.album = QStringLiteral("B");
    EXPECT_EQ(np.byline(), QStringLiteral("A \u00B7 B"));
    np.album.clear();
    np.artist.clear();
    EXPECT_EQ(np.byline(), QString());
    EXPECT_TRUE(np.canSeek());
    np.clock.dur = 0;
    EXPECT_FALSE(np.canSeek()); // no length, no seek, even with every command allowed
}

TEST(NowPlayingRecord, SourceTagsNameWhereARecordPlays) {
    struct Case {
        const char* entry; // the player's desktop entry; null: the record has no source
        const char* bus;
        std::optional<QString> desktopId;
        const char* symbol;
        const char* name;
    };
    const Case cases[] = {
        {"spotify", "org.mpris.MediaPlayer2.spotify", QStringLiteral("spotify"), "music.note", "Spotify"},
        {"firefox", "org.mpris.MediaPlayer2.firefox.instance_1_7", QStringLiteral("firefox"), "globe", "Firefox"},
        {"", "org.mpris.MediaPlayer2.oddplayer", QStringLiteral("oddplayer"), "music.note", "Now playing"},
        {nullptr, "", std::nullopt, "hifispeaker.fill", "Now playing"},
    };
    for (const Case& c : cases) {
        NowPlaying np = recordAt(0, true);
        if (c.entry) np.source = MediaSources::resolve(QString::fromLatin1(c.entry), QString::fromLatin1(c.bus));
        else np.source.reset();
        EXPECT_EQ(SourceTag::of(np), (SourceTag{c.desktopId, QString::fromLatin1(c.symbol), QString::fromLatin1(c.name)})) << c.bus;
    }
}

TEST(NowPlayingRecord, PickPrefersPlayingThenLatestThenFirst) {
    const NowPlaying pausedLate = recordAt(5000, false, std::nullopt, "late");
    const NowPlaying playingEarly = recordAt(1000, true, std::nullopt, "early");
    EXPECT_EQ(MusicLive::pick({pausedLate, playingEarly})->title, QStringLiteral("early"));
    const NowPlaying a = recordAt(3000, false, std::nullopt, "a");
    const NowPlaying b = recordAt(3000, false, std::nullopt, "b");
    EXPECT_EQ(MusicLive::pick({a, b})->title, QStringLiteral("a"));
    EXPECT_FALSE(MusicLive::pick({}).has_value());
}

TEST(NowPlayingRecord, ShowFilterHidesFromTheNotchButNotTheTile) {
    const NowPlaying tab = recordAt(2000, true, MediaSources::resolve(QStringLiteral("firefox"), {}), "tab");
    const NowPlaying song = recordAt(1000, false, MediaSources::resolve(QStringLiteral("spotify"), {}), "song");
    MediaShow show;
    show.browsers = false;
    auto [notch, tile] = MusicLive::pick({tab, song}, show);
    EXPECT_EQ(notch->title, QStringLiteral("song"));
    EXPECT_EQ(tile->title, QStringLiteral("tab"));
    show.tileShowsHidden = false;
    std::tie(notch, tile) = MusicLive::pick({tab, song}, show);
    EXPECT_EQ(tile, notch);
    show.musicApps = false;
    std::tie(notch, tile) = MusicLive::pick({tab, song}, show);
    EXPECT_FALSE(notch.has_value());
    EXPECT_FALSE(tile.has_value());
}

TEST(NowPlayingRecord, LiveSourceTable) {
    using S = MusicLive::Source;
    const NowPlaying playing = recordAt(2000, true);
    const NowPlaying paused = recordAt(2000, false);
    struct Case {
        bool loaded, ytPlaying;
        std::optional<NowPlaying> external;
        double ytAt;
        std::optional<S> want;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {true, true, playing, 0, S::youtube},
        {true, false, std::nullopt, 0, S::youtube},
        {false, false, std::nullopt, 0, std::nullopt},
        {true, false, playing, 9000, S::external},
        {false, false, paused, 9000, S::external},
        {true, false, paused, 2000, S::youtube}, // equal times favour the app's own player
        {true, false, recordAt(2001, false), 2000, S::external},
        {true, false, paused, nan, S::external},
    };
    for (const Case& c : cases) EXPECT_EQ(MusicLive::source(c.loaded, c.ytPlaying, c.external, c.ytAt), c.want);
}
